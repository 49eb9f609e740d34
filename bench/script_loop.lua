-- The script loop of the interpreter benchmark in Lua 5.4: per turn the same work (add,
-- multiply, compare, branch, native call, jump back). tarnok_script_vs_lua runs it inside
-- its own process; `lua5.4 bench/script_loop.lua [TURNS]` runs it alone.
local function run(turns)
  local calls = 0
  local function tick()
    calls = calls + 1
    return calls % 1000 ~= 0
  end
  -- Operands in locals, so Lua cannot fold the arithmetic away at compile time.
  local one, two, half, three = 1, 2, 0.5, 3
  for _ = 1, turns do
    local x = (one + two) * half
    if x < three then
      x = x + 0
    end
    tick()
  end
  return calls
end

if arg then
  local turns = tonumber(arg[1]) or 20000000
  local start = os.clock()
  run(turns)
  local seconds = os.clock() - start
  print(string.format("lua5.4: %d turns in %.3f s = %.1f M turns/s", turns, seconds, turns / seconds / 1e6))
end
return run
