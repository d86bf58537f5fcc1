-- Bran's second task: done while the protection magic (type 3) runs.
function Condition()
    return MagicManagerInstance():GetActiveMagicType() == 3
end
