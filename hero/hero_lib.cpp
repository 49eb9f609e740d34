// The hero script library's functions on the hero himself: his state, his movement limits
// and web line, his lock-on and sense level, and the two retired ones.
#include "hero/hero_lib.h"

#include "ai/ai_interface.h"
#include "core/error.h"
#include "entity/entity.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_lib_support.h"
#include "hero/tarnokx_ai_goal.h"
#include "script/global_lib_support.h"

namespace
{
using loco = ai_locomotion_tarnok;
using hero_lib::pop_nums;

// Pushes the named predicate of the first hero's locomotion; 0 without one.
template <bool (loco::*predicate)() const>
class hero_state_query : public global_function
{
public:
  using global_function::global_function;
  // The predicate is a template argument, so each alias below is a class of its own and a further
  // query needs just an alias and a row in state_entries. The null test comes first because the
  // member pointer is called through l.
  bool operator()(vm_stack& stack, entry_t) override
  {
    const loco* l = hero_lib::first_locomotion();
    stack.push_num(slf::truth(l && (l->*predicate)()));
    return true;
  }
};

using slf_tarnok_is_crawling_t = hero_state_query<&loco::crawling>;
using slf_tarnok_is_on_wall_t = hero_state_query<&loco::on_wall>;
using slf_tarnok_is_on_ceiling_t = hero_state_query<&loco::on_ceiling>;
using slf_tarnok_is_on_ground_t = hero_state_query<&loco::on_ground>;
using slf_tarnok_is_swinging_t = hero_state_query<&loco::swinging>;
using slf_tarnok_is_running_t = hero_state_query<&loco::running>;
using slf_tarnok_is_falling_t = hero_state_query<&loco::falling>;
using slf_tarnok_is_jumping_t = hero_state_query<&loco::jumping>;
using slf_tarnok_is_hanging_t = hero_state_query<&loco::hanging>;

// The overload of tarnok_is_swinging that asks about a given entity instead of the first hero.
// When checked_hero_target gives no locomotion for that entity, the script reads 0, the same as
// for a hero who is not swinging.
class slf_tarnok_is_swinging_entity_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const loco* l = hero_lib::checked_hero_target(pop_entity(stack));
    stack.push_num(slf::truth(l && l->swinging()));
    return true;
  }
};

// The mode goes out as the plain number of its eLocoMode value, the numbering that
// tarnok_set_desired_mode takes as its first argument.
class slf_get_tarnok_mode_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const loco* l = hero_lib::first_locomotion();
    stack.push_num(l ? static_cast<float>(l->mode) : 0.0f);
    return true;
  }
};

// Chooses a mode for the first hero, and just while his current mode is not above LOCO_MODE_NONE.
// A call made too late or with a bad mode changes nothing and warns; a call without a hero changes
// nothing and is silent.
class slf_tarnok_set_desired_mode_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The slots are used in signature order: a[0] is the mode, a[1] to a[3] the first vector and
    // a[4] to a[6] the second. All seven come off before the early returns, so the stack is
    // balanced on every path.
    const auto a = pop_nums<7>(stack);
    loco* l = hero_lib::first_locomotion();
    if (!l)
      return true;
    if (l->mode > loco::LOCO_MODE_NONE)
    {
      warning("You can only set Tarnok's desired mode if he is disabled, or before the first frame");
      return true;
    }
    const int m = slf::to_int(a[0]);
    // Both ends of the range are valid, so LOCO_MODE_HANGING itself passes and the next number up
    // is refused. The test has to stay ahead of the cast to eLocoMode, which checks nothing.
    if (m < loco::LOCO_MODE_STANDING_AND_RUNNING || m > loco::LOCO_MODE_HANGING)
    {
      warning("Tarnok Desired mode '%d' out of range", m);
      return true;
    }
    l->set_desired_mode(static_cast<loco::eLocoMode>(m), {a[1], a[2], a[3]}, {a[4], a[5], a[6]}, false);
    return true;
  }
};

class slf_tarnok_break_web_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack&, entry_t) override
  {
    hero_lib::for_each_hero_locomotion([](loco& l) { l.break_web(false); });
    return true;
  }
};

// Stores its number in that field of every hero's locomotion.
template <float loco::*field>
class hero_field_setter : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Popped once, before the loop: a pop inside the lambda would take one slot for each hero. The
    // number is stored as given, without comparing a minimum with its maximum.
    const float v = stack.pop_num();
    hero_lib::for_each_hero_locomotion([v](loco& l) { l.*field = v; });
    return true;
  }
};

using slf_tarnok_set_min_height_t = hero_field_setter<&loco::min_height>;
using slf_tarnok_set_max_height_t = hero_field_setter<&loco::max_height>;
using slf_tarnok_set_min_x_t = hero_field_setter<&loco::min_x>;
using slf_tarnok_set_max_x_t = hero_field_setter<&loco::max_x>;
using slf_tarnok_set_min_z_t = hero_field_setter<&loco::min_z>;
using slf_tarnok_set_max_z_t = hero_field_setter<&loco::max_z>;

class slf_tarnok_set_max_zip_length_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float v = stack.pop_num();
    // A negative length is stored as 0, so -5 becomes 0 while 12 stays 12.
    hero_lib::for_each_hero_locomotion([v](loco& l) { l.zip_length = v < 0.0f ? 0.0f : v; });
    return true;
  }
};

class slf_tarnok_get_max_zip_length_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const loco* l = hero_lib::first_locomotion();
    // A 0 can mean that there is no locomotion, or that a script set the length to 0 or less.
    stack.push_num(l ? l->zip_length : 0.0f);
    return true;
  }
};

// Passes the script's switch to the goals that hero_brain_goals lists. Permission to lock on is
// separate from engaging a lock, which the two functions below request through engage_lockon.
class slf_tarnok_enable_lockon_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const bool allow = slf::is_true(stack.pop_num());
    for (tarnokX_ai_goal* g : hero_lib::hero_brain_goals())
      g->enable_lockon(allow);
    return true;
  }
};

class slf_tarnok_engage_lockon_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const bool engage = slf::is_true(stack.pop_num());
    // This form has no entity to offer, so engage_lockon gets a null target; the overload below
    // supplies one.
    for (tarnokX_ai_goal* g : hero_lib::hero_brain_goals())
      g->engage_lockon(engage, nullptr);
    return true;
  }
};

class slf_tarnok_engage_lockon_entity_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The last argument lies on top of the stack, so the entity comes off before the number
    // although the signature names the number first. Swapping these two lines would read each
    // argument as the other.
    entity* target = pop_entity(stack);
    const bool engage = slf::is_true(stack.pop_num());
    // Without an entity the call is dropped for releasing as well as for engaging: a 0 with a null
    // entity leaves an existing lock alone. Both arguments are already off the stack by then.
    if (target)
      hero_lib::for_each_hero_goal([engage, target](tarnokX_ai_goal& g) { g.engage_lockon(engage, target); });
    return true;
  }
};

// Pushes whether the first hero's brain carries that mark of a lock.
template <bool (*locked)(const ai_interface&)>
class hero_lock_query : public global_function
{
public:
  using global_function::global_function;
  // The test is a template argument, as in hero_state_query, but it is given the brain instead of
  // the locomotion. No first hero reads as 0.
  bool operator()(vm_stack& stack, entry_t) override
  {
    const entity* hero = hero_lib::first_hero();
    stack.push_num(slf::truth(hero && locked(*hero->ai_ifc())));
    return true;
  }
};

// The mode query asks for a desired threat, while the camera query asks threat_locked. They read
// different state of the brain, so a script should not take one answer for the other.
bool has_lock_target(const ai_interface& ai) { return ai.get_desired_threat() != nullptr; }
bool holds_lock_camera(const ai_interface& ai) { return ai.threat_locked(); }

using slf_tarnok_lockon_mode_engaged_t = hero_lock_query<has_lock_target>;
using slf_tarnok_lockon_camera_engaged_t = hero_lock_query<holds_lock_camera>;

class slf_tarnok_set_kivora_sense_level_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float level = stack.pop_num();
    // The level goes to the goals through their own setter, while tarnok_get_kivora_sense_level
    // reads sense_level directly and from the first hero alone.
    hero_lib::for_each_hero_goal([level](tarnokX_ai_goal& g) { g.set_script_kivora_sense_level(level); });
    return true;
  }
};

class slf_tarnok_get_kivora_sense_level_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const tarnokX_ai_goal* g = hero_lib::goal_of(hero_lib::first_hero());
    stack.push_num(g ? g->sense_level : 0.0f);
    return true;
  }
};

// A retired function: takes its arguments and warns on its first call only.
template <const char* message>
class warned_once_function : public global_function
{
public:
  // Works out the argument size from the signature at four bytes a slot, so one class can retire
  // functions with different arguments. "tarnok_lock_out(num)" has one slot and gives 4 bytes;
  // "tarnok_resurrect()" has none and gives 0.
  warned_once_function(script_library_class* type, const char* signature)
    : global_function(type, signature), argument_bytes(4 * signature_argument_slots(signature))
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The arguments must come off on every call, including those that no longer warn; left behind,
    // they would be taken for the values of whatever uses the stack next.
    stack.pop(nullptr, argument_bytes);
    if (!warned)
      warning("%s", message);
    warned = true;
    return true;
  }

private:
  int argument_bytes;
  // Kept in the object, so each retired function has its own first call and its own warning.
  bool warned = false;
};

// Named arrays because a string literal cannot itself be a template argument; an array with static
// storage can be passed as the message pointer.
constexpr char lock_out_message[] = "Lockout no longer used. Please use freeze/ unfreeze hero instead.\n";
constexpr char resurrect_message[] = "Resurrect no longer used. Please give the hero more HP to resurrect him";
using slf_tarnok_lock_out_t = warned_once_function<lock_out_message>;
using slf_tarnok_resurrect_t = warned_once_function<resurrect_message>;

using hero_lib::global_type;

// A row joins a signature and a result type to the class that carries them out. The three must
// agree: operator() has to pop just the slots the signature lists, and push one number for "num"
// or nothing for "". Functions may share a name when their arguments differ, as tarnok_is_swinging
// and tarnok_engage_lockon do.
const library_entry state_entries[] = {
    {global_type, "tarnok_resurrect()", "", make_library_function<slf_tarnok_resurrect_t>},
    {global_type, "tarnok_is_crawling()", "num", make_library_function<slf_tarnok_is_crawling_t>},
    {global_type, "tarnok_is_on_wall()", "num", make_library_function<slf_tarnok_is_on_wall_t>},
    {global_type, "tarnok_is_on_ceiling()", "num", make_library_function<slf_tarnok_is_on_ceiling_t>},
    {global_type, "tarnok_is_on_ground()", "num", make_library_function<slf_tarnok_is_on_ground_t>},
    {global_type, "tarnok_is_swinging(entity)", "num", make_library_function<slf_tarnok_is_swinging_entity_t>},
    {global_type, "tarnok_is_swinging()", "num", make_library_function<slf_tarnok_is_swinging_t>},
    {global_type, "tarnok_is_running()", "num", make_library_function<slf_tarnok_is_running_t>},
    {global_type, "tarnok_is_falling()", "num", make_library_function<slf_tarnok_is_falling_t>},
    {global_type, "tarnok_is_jumping()", "num", make_library_function<slf_tarnok_is_jumping_t>},
    {global_type, "tarnok_is_hanging()", "num", make_library_function<slf_tarnok_is_hanging_t>},
    {global_type, "get_tarnok_mode()", "num", make_library_function<slf_get_tarnok_mode_t>},
    {global_type, "tarnok_set_kivora_sense_level(num)", "", make_library_function<slf_tarnok_set_kivora_sense_level_t>},
    {global_type, "tarnok_get_kivora_sense_level()", "num", make_library_function<slf_tarnok_get_kivora_sense_level_t>},
    {global_type, "tarnok_enable_lockon(num)", "", make_library_function<slf_tarnok_enable_lockon_t>},
    {global_type, "tarnok_engage_lockon(num)", "", make_library_function<slf_tarnok_engage_lockon_t>},
    {global_type, "tarnok_engage_lockon(num,entity)", "", make_library_function<slf_tarnok_engage_lockon_entity_t>},
    {global_type, "tarnok_set_min_height(num)", "", make_library_function<slf_tarnok_set_min_height_t>},
    {global_type, "tarnok_set_max_height(num)", "", make_library_function<slf_tarnok_set_max_height_t>},
    {global_type, "tarnok_set_min_x(num)", "", make_library_function<slf_tarnok_set_min_x_t>},
    {global_type, "tarnok_set_max_x(num)", "", make_library_function<slf_tarnok_set_max_x_t>},
    {global_type, "tarnok_set_min_z(num)", "", make_library_function<slf_tarnok_set_min_z_t>},
    {global_type, "tarnok_set_max_z(num)", "", make_library_function<slf_tarnok_set_max_z_t>},
    {global_type, "tarnok_lock_out(num)", "", make_library_function<slf_tarnok_lock_out_t>},
    {global_type, "tarnok_set_max_zip_length(num)", "", make_library_function<slf_tarnok_set_max_zip_length_t>},
    {global_type, "tarnok_get_max_zip_length()", "num", make_library_function<slf_tarnok_get_max_zip_length_t>},
    {global_type, "tarnok_break_web()", "", make_library_function<slf_tarnok_break_web_t>},
    {global_type, "tarnok_set_desired_mode(num,vector3d,vector3d)", "", make_library_function<slf_tarnok_set_desired_mode_t>},
    {global_type, "tarnok_lockon_mode_engaged()", "num", make_library_function<slf_tarnok_lockon_mode_engaged_t>},
    {global_type, "tarnok_lockon_camera_engaged()", "num", make_library_function<slf_tarnok_lockon_camera_engaged_t>},
};
} // namespace

// The table has static storage, so the span stays valid after the call and nobody has to free it.
std::span<const library_entry> hero_lib::hero_state_entries() { return state_entries; }
