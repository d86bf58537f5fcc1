-- The hero stepped on the loose rock by the shore: the ground shakes once.
CreateEntityByName("Earth Quake")
