-- The hero came to the hut's door: the trigger by the hut runs this once.
GetBroker():SetBoolSubParameter("Game\\Demo\\bHutVisited", true)

-- A burst of stars over the door as he arrives. A made entity stands on the
-- screen, and the view keeps the hero in its middle, so the burst goes
-- there, a little above his feet.
local burst = CreateEntityByName("Star Burst")
if not burst:IsNull() then
    burst:SetPosition(512, 330, 0.2)
end
