-- The workloads of the interpreter benchmark in Lua 5.4, each the same work per turn as the
-- engine's script beside it in tarnok_script_vs_lua, which runs them inside its own process.
-- `lua5.4 bench/script_workloads.lua [NAME [TURNS]]` runs them alone.
-- Operands sit in locals, so Lua cannot fold the arithmetic away at compile time; every
-- turn ends with a call of tick(), as the engine's scripts end theirs with a native call.

local format = string.format

local function counter()
  local calls = 0
  return function()
    calls = calls + 1
    return calls % 1000 ~= 0
  end
end

local workloads = {}

-- An add, a multiply, a comparison, a branch, a call and a jump back.
function workloads.loop(turns)
  local tick = counter()
  local one, two, half, three = 1, 2, 0.5, 3
  for _ = 1, turns do
    local x = (one + two) * half
    if x < three then
      x = x + 0
    end
    tick()
  end
end

-- Two calls of a script function of two arguments.
function workloads.calls(turns)
  local tick = counter()
  local function add2(a, b)
    return a + b
  end
  local x, one, two = 0.0, 1, 2
  for _ = 1, turns do
    x = add2(add2(x, one), two)
    tick()
  end
  return x
end

-- fib(12) by plain recursion: 465 calls.
function workloads.fib(turns)
  local tick = counter()
  local function fib(n)
    if n < 2 then
      return n
    end
    return fib(n - 1) + fib(n - 2)
  end
  local n, last = 12, 0
  for _ = 1, turns do
    last = fib(n)
    tick()
  end
  return last
end

-- A number made text with three decimals and appended after a blank to a line, which
-- starts again every eight numbers.
function workloads.strings(turns)
  local tick = counter()
  local line, x, count, step = "", 0.0, 0, 0.25
  for _ = 1, turns do
    line = line .. " " .. format("%0.3f", x)
    x = x + step
    count = count + 1
    if count >= 8 then
      line = ""
      count = 0
    end
    tick()
  end
  return line
end

-- An element of a list of 16 numbers read by index and written back one higher, the index
-- going round the list.
function workloads.lists(turns)
  local tick = counter()
  local list = {}
  for i = 1, 16 do
    list[i] = i - 1
  end
  local k, size = 0, 16
  for _ = 1, turns do
    local v = list[k + 1]
    list[k + 1] = v + 1
    k = (k + 1) % size
    tick()
  end
  return list[1]
end

if arg then
  local names = arg[1] and {arg[1]} or {"loop", "calls", "fib", "strings", "lists"}
  for _, name in ipairs(names) do
    local turns = tonumber(arg[2]) or (name == "fib" and 100000 or 20000000)
    local start = os.clock()
    workloads[name](turns)
    local seconds = os.clock() - start
    print(format("lua5.4 %-8s %d turns in %.3f s = %.3f M turns/s", name, turns, seconds, turns / seconds / 1e6))
  end
end
return workloads
