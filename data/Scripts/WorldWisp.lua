-- The world's wisp: floats between the hut and the big rock and back, one
-- state per leg, and sends out a pulse of light every iPulseTicks ticks.
-- The entity file sets fSpeed (units a tick) and iPulseTicks. The two legs
-- are ordered stages: the first never asks to leave, and the machine moves
-- on to the second as soon as that becomes enterable (on arrival at the
-- hut); the second asks to leave on arrival at the rock, and the machine
-- falls back to the first. The leg (1 to the hut, 2 to the rock)
-- and the number of arrivals are kept in the broker ("Demo\World\...").

leg = 1
arrivals = 0
ticks = 0

-- Where each leg ends (x, y); the wisp keeps its height.
goals = { { -5.5, -12.5 }, { 3.5, -9.5 } }

local function Float(state)
    local c = state:GetEntityController()
    local x, y, z = c:GetPosition()
    local goal = goals[leg]
    local dx, dy = goal[1] - x, goal[2] - y
    local d = math.sqrt(dx * dx + dy * dy)
    if d <= fSpeed then
        c:SetPosition(goal[1], goal[2], z)
        arrivals = arrivals + 1
        GetBroker():SetIntSubParameter("Demo\\World\\iWispArrivals", arrivals)
        leg = 3 - leg
    else
        -- A gentle bob on the way.
        local bob = 0.02 * math.sin(ticks / 8)
        c:ShiftByVector(dx / d * fSpeed, dy / d * fSpeed, bob)
    end
    ticks = ticks + 1
    if ticks % iPulseTicks == 1 then
        c:SpawnEntity("WorldWispFlash", 0, 0, 0.5, 0, 0, 0)
    end
end

class 'ToHut' (CAIFSMState)
function ToHut:__init() CAIFSMState.__init(self) end
function ToHut:EnterCondition() return true end
function ToHut:ExitCondition() return false end
function ToHut:OnEnter() GetBroker():SetIntSubParameter("Demo\\World\\iWispLeg", 1) end
function ToHut:Tick() Float(self) end

class 'ToRock' (CAIFSMState)
function ToRock:__init() CAIFSMState.__init(self) end
function ToRock:EnterCondition() return leg == 2 end
function ToRock:ExitCondition() return leg ~= 2 end
function ToRock:OnEnter() GetBroker():SetIntSubParameter("Demo\\World\\iWispLeg", 2) end
function ToRock:Tick() Float(self) end

function CreateFSM(root)
    root:AddChild(ToHut())
    root:AddChild(ToRock())
end
