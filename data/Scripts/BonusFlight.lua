-- A new bonus's flight. Made together with the bonus's pop-up, it waits
-- where it was made while the pop-up describes the bonus, holding its
-- kind's spawning flag, which keeps every other bonus presentation back.
-- The pop-up raises the kind's moving flag when it closes: the flight then
-- moves to its place in iFlightTicks (a trophy or a collection item to
-- where the pop-up found its control in the trophy room or the collection
-- window, a tool or an ability to fDestX, fDestY), clears both flags and
-- goes. The entity file sets iKind (1 tool, 2 ability, 3 collection item,
-- 4 trophy), iFlightTicks, fDestX and fDestY.
--
-- The spawning flag is raised as the entity is made (CreateFSM runs then),
-- not on its first tick: the presentation that made it looks at the flag
-- in the next tick, before a new entity has ticked.

local spawning = {
    "View\\Tool\\bSpawningATool",
    "View\\Ability\\bSpawningAnAbility",
    "View\\Collection\\bSpawningItem",
    "View\\Trophy\\bSpawningATrophy",
}
local moving = {
    "View\\Tool\\bMovingATool2Slot",
    "View\\Ability\\bMovingAnAbility2Slot",
    "View\\Collection\\bMovingItem2Slot",
    "View\\Trophy\\bMovingATrophy2Slot",
}
-- Where the pop-ups write the place of the thing's control.
local places = {
    [3] = {"View\\Collection\\fMovingItem2PosX", "View\\Collection\\fMovingItem2PosY"},
    [4] = {"View\\Trophy\\fMovingATrophy2PosX", "View\\Trophy\\fMovingATrophy2PosY"},
}

class 'Flight' (CAIFSMState)
function Flight:__init() CAIFSMState.__init(self) self.ticks = 0 self.flying = false end
function Flight:EnterCondition() return true end
function Flight:ExitCondition() return false end

function Flight:TakeOff(broker, controller)
    self.flying = true
    self.x0, self.y0, self.z = controller:GetPosition()
    self.x1, self.y1 = fDestX, fDestY
    local place = places[iKind]
    if place then
        self.x1 = broker:GetFloatSubParameterRet(place[1], fDestX)
        self.y1 = broker:GetFloatSubParameterRet(place[2], fDestY)
    end
end

function Flight:Tick()
    local broker = GetBroker()
    local controller = self:GetEntityController()
    if not self.flying then
        if not broker:GetBoolSubParameterRet(moving[iKind], false) then
            return
        end
        self:TakeOff(broker, controller)
    end
    self.ticks = self.ticks + 1
    local t = math.min(self.ticks / iFlightTicks, 1)
    controller:SetPosition(self.x0 + (self.x1 - self.x0) * t, self.y0 + (self.y1 - self.y0) * t, self.z)
    if self.ticks >= iFlightTicks then
        broker:SetBoolSubParameter(moving[iKind], false)
        broker:SetBoolSubParameter(spawning[iKind], false)
        controller:KillEntity()
    end
end

function CreateFSM(root)
    local broker = GetBroker()
    broker:SetBoolSubParameter(moving[iKind], false)
    broker:SetBoolSubParameter(spawning[iKind], true)
    root:AddChild(Flight())
end
