-- Mara sends the hero to Gorm: the signpost by the path turns towards the shore.
GetBroker():SetStringSubParameter("Game\\Demo\\sSignpost", "Shore")
