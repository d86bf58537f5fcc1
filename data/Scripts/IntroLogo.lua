-- The intro's logo: fades in, then drifts gently up and down. The entity
-- file sets iFadeTicks and fDrift. The two are ordered stages: the fade
-- never asks to leave (that would fall back to the root); the drift takes
-- over as soon as it becomes enterable, once the fade is done. The stage
-- reached is kept in the broker ("View\Intro\iLogoStage").

faded = false

class 'FadeIn' (CAIFSMState)
function FadeIn:__init() CAIFSMState.__init(self) self.ticks = 0 end
function FadeIn:EnterCondition() return true end
function FadeIn:ExitCondition() return false end
function FadeIn:OnEnter()
    GetBroker():SetIntSubParameter("View\\Intro\\iLogoStage", 1)
    self:GetEntityController():SetAlphaFactor(0, true)
end
function FadeIn:Tick()
    self.ticks = self.ticks + 1
    self:GetEntityController():SetAlphaFactor(math.floor(255 * self.ticks / iFadeTicks), true)
    if self.ticks >= iFadeTicks then faded = true end
end

class 'Drift' (CAIFSMState)
function Drift:__init() CAIFSMState.__init(self) self.phase = 0 end
function Drift:EnterCondition() return faded end
function Drift:ExitCondition() return false end
function Drift:OnEnter() GetBroker():SetIntSubParameter("View\\Intro\\iLogoStage", 2) end
function Drift:Tick()
    self.phase = self.phase + 1
    local dy = fDrift * (math.sin(self.phase / 30) - math.sin((self.phase - 1) / 30))
    self:GetEntityController():ShiftByVector(0, dy, 0)
end

function CreateFSM(root)
    root:AddChild(FadeIn())
    root:AddChild(Drift())
end
