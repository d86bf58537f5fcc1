-- The hero came to the hut's door: the trigger by the hut runs this once.
GetBroker():SetBoolSubParameter("Game\\Demo\\bHutVisited", true)
