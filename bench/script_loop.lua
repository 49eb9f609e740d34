-- The interpreter benchmark's loop in Lua 5.4, for comparison: per turn the same work
-- (push, add, multiply, compare, branch, native call, jump back), reported as turns and
-- as the script interpreter's instructions per second (nine a turn).
local turns = tonumber(arg[1]) or 20000000
local calls = 0
local function tick()
  calls = calls + 1
  return calls % 1000 ~= 0
end

-- Operands in locals, so Lua cannot fold the arithmetic away at compile time.
local one, two, half, three = 1, 2, 0.5, 3
local start = os.clock()
for _ = 1, turns do
  local x = (one + two) * half
  if x < three then
    x = x + 0
  end
  tick()
end
local seconds = os.clock() - start
print(string.format("lua5.4: %d turns in %.3f s = %.1f M turns/s (%.1f M script-instruction equivalents/s)",
  turns, seconds, turns / seconds / 1e6, turns * 9 / seconds / 1e6))
