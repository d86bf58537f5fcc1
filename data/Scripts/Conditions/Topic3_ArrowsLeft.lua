-- After the bow: with arrows left the hero gets Tobin's shooting lesson,
-- without (the link inverts it) Tobin hands out a few to practise with.
function Condition()
    return InventoryManagerInstance():GetInventoryItemAmount("Arrows") > 0
end
