-- Tobin's task of the third topic: done while the hero holds ten arrows.
function Condition()
    return InventoryManagerInstance():GetInventoryItemAmount("Arrows") >= 10
end
