-- A new bonus's flight: while it flies, its kind's spawning flag is set,
-- which holds every other bonus presentation back; after iFlightTicks the
-- flag is cleared and the entity goes. The entity file sets iKind (1 tool,
-- 2 ability, 3 collection item, 4 trophy) and iFlightTicks.
--
-- The flag is raised as the entity is made (CreateFSM runs then), not on
-- its first tick: the presentation that made it looks at the flag in the
-- next tick, before a new entity has ticked.

local flags = {
    "View\\Tool\\bSpawningATool",
    "View\\Ability\\bSpawningAnAbility",
    "View\\Collection\\bSpawningItem",
    "View\\Trophy\\bSpawningATrophy",
}

class 'Flight' (CAIFSMState)
function Flight:__init() CAIFSMState.__init(self) self.ticks = 0 end
function Flight:EnterCondition() return true end
function Flight:ExitCondition() return false end
function Flight:Tick()
    self.ticks = self.ticks + 1
    if self.ticks >= iFlightTicks then
        GetBroker():SetBoolSubParameter(flags[iKind], false)
        self:GetEntityController():KillEntity()
    end
end

function CreateFSM(root)
    GetBroker():SetBoolSubParameter(flags[iKind], true)
    root:AddChild(Flight())
end
