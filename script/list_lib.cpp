/*
 * Gives scripts growable lists of numbers, vectors, entities, strings and widgets, with iterators
 * over them. One set of function templates does the work, and a traits struct per element type
 * supplies what differs: popping, storing, comparing and pushing. A created list is owned by the
 * registry script_lists keeps for its element type, while scripts hold just a handle, looked up on
 * each call. Creating and adding first check a byte total shared by all the lists.
 * register_list_lib must run before scripts can use these types, since it stores the entity and
 * widget tests and registers classes and functions.
 */
#include "script/list_lib.h"

#include "core/stringx.h"
#include "script/global_lib_support.h"
#include "script/script_library_class.h"
#include "script/vm_stack.h"

#include <string>

// The element types: how a value comes off the stack, is kept, compared by remove and put
// back. pop gives false for an argument that names nothing it can take.
namespace
{
struct num_traits
{
  using value = float;
  using element = float;
  static constexpr char list_name[] = "num_list";
  static constexpr char iterator_name[] = "num_list_iterator";
  // pop gives true in each case here, so pop_value never gets to report this; it is defined
  // because list_function names it for whatever T it is built with.
  static constexpr char bad_argument[] = "";
  static bool pop(vm_stack& stack, value& v)
  {
    v = stack.pop_num();
    return true;
  }
  static element make(const value& v) { return v; }
  // The comparison is exact: 0 and -0 match, while a NaN equals nothing, itself included, so
  // remove by value cannot take a NaN out.
  static bool matches(const element& e, const value& v) { return e == v; }
  static bool push(vm_stack& stack, const element& e) { return stack.push_num(e); }
  static bool push_none(vm_stack& stack) { return stack.push_num(0.0f); }
};

struct vector3d_traits
{
  using value = vector3d;
  using element = vector3d;
  static constexpr char list_name[] = "vector3d_list";
  static constexpr char iterator_name[] = "vector3d_list_iterator";
  static constexpr char bad_argument[] = "";
  static bool pop(vm_stack& stack, value& v)
  {
    v = slf::pop_vector(stack);
    return true;
  }
  static element make(const value& v) { return v; }
  // All three components have to be exactly equal: (1, 2, 3) does not match (1, 2, 3.5), and a
  // vector with a NaN component matches nothing.
  static bool matches(const element& e, const value& v) { return e.x == v.x && e.y == v.y && e.z == v.z; }
  static bool push(vm_stack& stack, const element& e)
  {
    slf::push_vector(stack, e);
    return true;
  }
  static bool push_none(vm_stack& stack) { return push(stack, ZEROVEC); }
};

// The entity and widget tests, copied in by register_list_lib. The takes functions read them on
// each call, and an unset test makes takes give false, so until then live objects are turned down
// too.
list_element_kinds element_kinds;

// Entities and widgets are kept by handle; 0 is a null element. Kind says whether the object
// behind a handle is of the list's kind.
template <class Kind, class E>
struct handle_traits
{
  using value = E;
  using element = E;
  // Null is a legal argument, so handle 0 passes without a lookup, while any other handle has to
  // lead to an object of the right kind. On failure v still gets a defined value, 0.
  static bool pop(vm_stack& stack, value& v)
  {
    const std::uint32_t handle = stack.pop_handle();
    const bool live = handle == 0 || Kind::takes(script_handles::find(handle));
    v.handle = live ? handle : 0;
    return live;
  }
  static element make(const value& v) { return v; }
  // Handles are compared, not objects. Removing null takes out the elements stored as 0, but not
  // those whose object has died since: they keep their old nonzero handle.
  static bool matches(const element& e, const value& v) { return e.handle == v.handle; }
  // The kind is tested again on the way out, because the object may have gone since it was added.
  // Such an element reads as null yet keeps its place, so size() and the later indexes do not
  // change.
  static bool push(vm_stack& stack, const element& e)
  {
    return stack.push_handle(Kind::takes(script_handles::find(e.handle)) ? e.handle : 0);
  }
  static bool push_none(vm_stack& stack) { return stack.push_handle(0); }
};

struct entity_traits : handle_traits<entity_traits, entity_element>
{
  static constexpr char list_name[] = "entity_list";
  static constexpr char iterator_name[] = "entity_list_iterator";
  static constexpr char bad_argument[] = "the entity argument is unset or stale";
  static bool takes(script_referent* object) { return element_kinds.is_entity && element_kinds.is_entity(object); }
};

// Stored like entities but with an element type of its own, so widget lists get a separate list
// class and registry.
struct widget_traits : handle_traits<widget_traits, widget_element>
{
  static constexpr char list_name[] = "widget_list";
  static constexpr char iterator_name[] = "widget_list_iterator";
  static constexpr char bad_argument[] = "the widget argument is unset or stale";
  static bool takes(script_referent* object) { return element_kinds.is_widget && element_kinds.is_widget(object); }
};

// Each element is a string of the list's own, a copy sharing the added text's buffer; what
// get_index and the iterator give is that string, valid while the element is.
struct str_traits
{
  using value = stringx;
  using element = std::unique_ptr<script_string>;
  static constexpr char list_name[] = "str_list";
  static constexpr char iterator_name[] = "str_list_iterator";
  static constexpr char bad_argument[] = "the str argument is null, unset or stale";
  // The text is copied into v, so v does not depend on the script's string after this call. Null
  // is refused here, unlike in the handle lists, as there is no text to take.
  static bool pop(vm_stack& stack, value& v)
  {
    auto* s = script_handles::find_as<script_string>(stack.pop_handle());
    if (s)
      v = s->text;
    return s != nullptr;
  }
  // Each string sits behind its own pointer, so it stays where it is when the vector grows or
  // closes a gap.
  static element make(const value& v) { return std::make_unique<script_string>(v); }
  // Compares text, not handles, so remove takes out equal strings whichever string object the
  // script passes.
  static bool matches(const element& e, const value& v) { return e->text == v; }
  static bool push(vm_stack& stack, const element& e) { return stack.push_handle(e->script_handle()); }
  static bool push_none(vm_stack& stack) { return push_script_string(stack, stringx()); }
};

// The element type alone picks the list class, so two traits with one element type would share
// both class and registry.
template <class T>
using list_of = script_list<typename T::element>;
template <class T>
using iterator_of = script_list_iterator<typename T::element>;

// The list class as scripts see it. Its name has to equal the type column of the tables below,
// because register_library_entries finds the class by that text.
template <class T>
class slc_list_type : public script_library_class
{
public:
  slc_list_type() : script_library_class(T::list_name, 4, nullptr) {}
};

template <class T>
class slc_list_iterator_type : public script_library_class
{
public:
  slc_list_iterator_type() : script_library_class(T::iterator_name, 4, nullptr) {}
};

// Base of the list functions: a null, unset or stale list or iterator is reported with the
// thread's context, and the function gives its neutral result.
template <class T>
class list_function : public global_function
{
public:
  using global_function::global_function;

protected:
  // The list lies below the arguments, so callers pop their arguments first and this last. A null
  // result has already been reported; the caller has only to give its neutral result.
  [[gnu::always_inline]] list_of<T>* pop_list(vm_stack& stack) const
  {
    auto* l = script_handles::find_as<list_of<T>>(stack.pop_handle());
    if (!l)
      report_none(stack, T::list_name);
    return l;
  }
  // An iterator argument lies above the list, so list functions call this before pop_list; for the
  // iterator's own operators it is the object itself.
  iterator_of<T>* pop_iterator(vm_stack& stack) const
  {
    auto* it = script_handles::find_as<iterator_of<T>>(stack.pop_handle());
    if (!it)
      report_none(stack, T::iterator_name);
    return it;
  }
  // Kept out of the callers, which every list call runs through.
  [[gnu::noinline]] void report_none(vm_stack& stack, const char* what) const
  {
    this->report(stack, std::string("the ") + what + " is null, unset or stale");
  }
  // Takes the value's slots off the stack whether or not it can be used, so the caller can go on
  // to pop the list. After false the caller must not store or match v.
  bool pop_value(vm_stack& stack, typename T::value& v) const
  {
    if (T::pop(stack, v))
      return true;
    report(stack, T::bad_argument);
    return false;
  }
  // False, with the thread ended and a report naming the script, when `more` bytes would
  // take the scripts' lists past their limit.
  static bool fits(vm_stack& stack, std::size_t more)
  {
    if (script_lists_fit(more))
      return true;
    stack.report_fault(("the scripts' lists would hold more than " + std::to_string(script_list_bytes_limit) +
                        " bytes; the thread is ended")
                           .c_str());
    return false;
  }
  static bool push_iterator(vm_stack& stack, list_of<T>* l, int position)
  {
    // A null list was reported by pop_list and gives handle 0 here, which lets begin, end, rbegin
    // and rend pass its result straight on.
    return stack.push_handle(l ? l->iterator_at(position).script_handle() : 0);
  }
  // The element at a position, or the neutral value, reported, outside the elements.
  bool push_element(vm_stack& stack, const list_of<T>& l, int position, const char* what) const
  {
    // The sign is tested while the position is still an int; cast first, -1 would become a huge
    // index. For 3 elements 0, 1 and 2 pass, while -1 (rend) and 3 (end) go to the report.
    if (position >= 0 && position < l.size())
      return T::push(stack, l.elements[static_cast<std::size_t>(position)]);
    report_outside(stack, l, position, what);
    return T::push_none(stack);
  }
  // Kept out of line like report_none, so that building the text stays off the usual path. Index 5
  // on 3 elements reads "index 5 is outside the list's 3 elements".
  [[gnu::noinline]] void report_outside(vm_stack& stack, const list_of<T>& l, int position, const char* what) const
  {
    this->report(stack, std::string(what) + " " + std::to_string(position) + " is outside the list's " +
                            std::to_string(l.size()) + " elements");
  }
};

template <class T>
class list_create : public list_function<T>
{
public:
  using list_function<T>::list_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The room asked for is that of the list object itself; elements are checked as they are
    // added. On refusal fits has ended the thread, so no handle is pushed.
    if (!this->fits(stack, sizeof(list_of<T>)))
      return true;
    auto l = std::make_unique<list_of<T>>();
    // The handle is read first because l is null once it has been moved into the registry.
    const std::uint32_t handle = l->script_handle();
    script_lists<typename T::element>().push_back(std::move(l));
    return stack.push_handle(handle);
  }
};

// A list that is not registered (destroyed already, or never made) is left alone quietly.
template <class T>
class list_destroy : public list_function<T>
{
public:
  using list_function<T>::list_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Looked up directly, not through pop_list, because a list that is gone is no error here.
    auto* l = script_handles::find_as<list_of<T>>(stack.pop_handle());
    auto& lists = script_lists<typename T::element>();
    // The owner is found by address, and erasing its unique_ptr destroys the list. The other lists
    // keep their addresses, as the vector moves just the pointers, but the search grows with the
    // number of lists of this type.
    const auto it = std::find_if(lists.begin(), lists.end(), [l](const auto& p) { return p.get() == l; });
    if (l && it != lists.end())
      lists.erase(it);
    return true;
  }
};

template <class T>
class list_size : public list_function<T>
{
public:
  using list_function<T>::list_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const list_of<T>* l = this->pop_list(stack);
    // A float holds whole numbers exactly up to 16777216; a larger size may be rounded.
    return stack.push_num(l ? static_cast<float>(l->size()) : 0.0f);
  }
};

template <class T>
class list_add : public list_function<T>
{
public:
  using list_function<T>::list_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    typename T::value v{};
    // Both pops run before either result is tested, so the stack is left even when one argument is
    // bad, and both problems are reported.
    const bool ok = this->pop_value(stack, v);
    list_of<T>* l = this->pop_list(stack);
    if (!ok || !l)
      return true;
    // The element is made before the room is checked, because element_bytes measures the finished
    // element. If it does not fit, e is destroyed on return and the list is unchanged.
    typename T::element e = T::make(v);
    if (this->fits(stack, element_bytes(e))) {
      l->elements.push_back(std::move(e));
      l->count_added();
    }
    return true;
  }
};

// Every equal element goes, runs of them included; the others keep their order.
template <class T>
class list_remove : public list_function<T>
{
public:
  using list_function<T>::list_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    typename T::value v{};
    const bool ok = this->pop_value(stack, v);
    list_of<T>* l = this->pop_list(stack);
    if (ok && l) {
      // v is a copy, never a reference into the list, so elements can go while it is compared,
      // even when the script passed a string it got from this list. Removing 2 from [1, 2, 2, 3]
      // leaves [1, 3].
      std::erase_if(l->elements, [&v](const typename T::element& e) { return T::matches(e, v); });
      l->recount();
    }
    return true;
  }
};

// The element the iterator is on goes, and the iterator to the one after it comes back; an
// iterator of another list, or one not on an element, removes nothing and gives end().
template <class T>
class list_remove_it : public list_function<T>
{
public:
  using list_function<T>::list_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const iterator_of<T>* it = this->pop_iterator(stack);
    list_of<T>* l = this->pop_list(stack);
    if (!l)
      return stack.push_handle(0);
    // The order of the tests matters: the iterator is checked for null before it is read, and its
    // list before its position, since a position in another list says nothing about this one.
    // Positions -1 and size() are rend() and end(), on no element.
    if (!it || &it->list != l || it->position < 0 || it->position >= l->size())
      return this->push_iterator(stack, l, l->size());
    const int position = it->position;
    // The following elements move down by one, so the same position now names the next one:
    // removing at 1 from [a, b, c] leaves [a, c] and gives the iterator on c. Removing at 2
    // instead gives position 2 of 2, which is end(). A script loop should go on from this result
    // without a further ++, or it skips an element.
    l->elements.erase(l->elements.begin() + position);
    l->recount();
    return this->push_iterator(stack, l, position);
  }
};

template <class T>
class list_begin : public list_function<T>
{
public:
  using list_function<T>::list_function;
  // On an empty list position 0 is also size(), so begin() equals end() and a loop over it does
  // not start.
  bool operator()(vm_stack& stack, entry_t) override { return this->push_iterator(stack, this->pop_list(stack), 0); }
};

template <class T>
class list_end : public list_function<T>
{
public:
  using list_function<T>::list_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    list_of<T>* l = this->pop_list(stack);
    return this->push_iterator(stack, l, l ? l->size() : 0);
  }
};

template <class T>
class list_rbegin : public list_function<T>
{
public:
  using list_function<T>::list_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    list_of<T>* l = this->pop_list(stack);
    // The last element, 2 for a list of 3. An empty list gives 0 - 1 = -1, the same place as
    // rend(), so a backward loop ends before it starts.
    return this->push_iterator(stack, l, l ? l->size() - 1 : 0);
  }
};

template <class T>
class list_rend : public list_function<T>
{
public:
  using list_function<T>::list_function;
  bool operator()(vm_stack& stack, entry_t) override { return this->push_iterator(stack, this->pop_list(stack), -1); }
};

template <class T>
class list_get_index : public list_function<T>
{
public:
  using list_function<T>::list_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // to_int truncates toward zero, so 2.9 reads element 2 and -0.5 reads element 0, while a NaN
    // becomes the most negative integer and is reported as outside.
    const std::int32_t index = slf::to_int(stack.pop_num());
    const list_of<T>* l = this->pop_list(stack);
    // A value has to be pushed even without a list, because the function is declared to leave one:
    // three slots for a vector, one otherwise.
    if (!l)
      return T::push_none(stack);
    return this->push_element(stack, *l, index, "index");
  }
};

// An index outside the elements is reported and nothing is written.
template <class T>
class list_set_index : public list_function<T>
{
public:
  using list_function<T>::list_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // In set_index(num,num) the value is the last argument, so it comes off first, then the index,
    // then the list.
    typename T::value v{};
    T::pop(stack, v);
    const std::int32_t index = slf::to_int(stack.pop_num());
    list_of<T>* l = this->pop_list(stack);
    if (!l)
      return true;
    if (index < 0 || index >= l->size())
    {
      this->report(stack, "index " + std::to_string(index) + " is outside the list's " + std::to_string(l->size()) +
                              " elements; nothing is written");
      return true;
    }
    l->elements[static_cast<std::size_t>(index)] = T::make(v);
    return true;
  }
};

// The count goes to 0 and the storage stays for the elements added next.
template <class T>
class list_clear : public list_function<T>
{
public:
  using list_function<T>::list_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    if (list_of<T>* l = this->pop_list(stack)) {
      // Only the elements go; the list keeps its handle and its place in the registry, so scripts
      // can go on using it.
      l->elements.clear();
      l->recount();
    }
    return true;
  }
};

// Moving on stops at end() and moving back at rend().
template <class T>
class iterator_inc : public list_function<T>
{
public:
  using list_function<T>::list_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const iterator_of<T>* it = this->pop_iterator(stack);
    if (!it)
      return stack.push_handle(0);
    const int p = it->position;
    // In a list of 3, position 2 moves to 3, which is end(), and 3 stays 3. A position past the
    // end, after the list got shorter, also stays. The iterator passed in is not changed; the
    // script gets the one for the new place.
    return this->push_iterator(stack, &it->list, p < it->list.size() ? p + 1 : p);
  }
};

template <class T>
class iterator_dec : public list_function<T>
{
public:
  using list_function<T>::list_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const iterator_of<T>* it = this->pop_iterator(stack);
    if (!it)
      return stack.push_handle(0);
    // From position 0 this asks for -1, the place rend() gives, so a loop that starts at rbegin()
    // can stop by comparing with rend().
    return this->push_iterator(stack, &it->list, it->position - 1);
  }
};

// Iterators are made once per list and position, so the same place is the same iterator.
template <class T, bool equal>
class iterator_compare : public list_function<T>
{
public:
  using list_function<T>::list_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const iterator_of<T>* other = this->pop_iterator(stack);
    const iterator_of<T>* it = this->pop_iterator(stack);
    // Comparing addresses is enough, and equal positions in different lists differ. Two iterators
    // that could not be found are both null and so count as equal. For operator!= on the same
    // place, true == false gives false, and 0 is pushed.
    return stack.push_num(slf::truth((it == other) == equal));
  }
};

template <class T>
using iterator_is_equal = iterator_compare<T, true>;
template <class T>
using iterator_not_equal = iterator_compare<T, false>;

// Only an iterator from begin() up to, not including, end() is on an element.
template <class T>
class iterator_get : public list_function<T>
{
public:
  using list_function<T>::list_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const iterator_of<T>* it = this->pop_iterator(stack);
    if (!it)
      return T::push_none(stack);
    // push_element checks the range, so reading at end() of 3 elements is reported as position 3
    // and gives the neutral value.
    return this->push_element(stack, it->list, it->position, "the iterator's position");
  }
};

// "vector3d_list" and "vector3d_list_iterator".
using slc_vector3d_list_t = slc_list_type<vector3d_traits>;
using slc_vector3d_list_iterator_t = slc_list_iterator_type<vector3d_traits>;
using slf_create_vector3d_list_t = list_create<vector3d_traits>;
using slf_destroy_vector3d_list_t = list_destroy<vector3d_traits>;
using slf_vector3d_list_size_t = list_size<vector3d_traits>;
using slf_vector3d_list_add_t = list_add<vector3d_traits>;
using slf_vector3d_list_remove_t = list_remove<vector3d_traits>;
using slf_vector3d_list_remove_it_t = list_remove_it<vector3d_traits>;
using slf_vector3d_list_begin_t = list_begin<vector3d_traits>;
using slf_vector3d_list_end_t = list_end<vector3d_traits>;
using slf_vector3d_list_rbegin_t = list_rbegin<vector3d_traits>;
using slf_vector3d_list_rend_t = list_rend<vector3d_traits>;
using slf_vector3d_list_get_index_t = list_get_index<vector3d_traits>;
using slf_vector3d_list_iterator_inc_t = iterator_inc<vector3d_traits>;
using slf_vector3d_list_iterator_dec_t = iterator_dec<vector3d_traits>;
using slf_vector3d_list_iterator_is_equal_t = iterator_is_equal<vector3d_traits>;
using slf_vector3d_list_iterator_not_equal_t = iterator_not_equal<vector3d_traits>;
using slf_vector3d_list_iterator_get_vector3d_t = iterator_get<vector3d_traits>;

// "num_list" and "num_list_iterator".
using slc_num_list_t = slc_list_type<num_traits>;
using slc_num_list_iterator_t = slc_list_iterator_type<num_traits>;
using slf_create_num_list_t = list_create<num_traits>;
using slf_destroy_num_list_t = list_destroy<num_traits>;
using slf_num_list_size_t = list_size<num_traits>;
using slf_num_list_add_t = list_add<num_traits>;
using slf_num_list_remove_t = list_remove<num_traits>;
using slf_num_list_remove_it_t = list_remove_it<num_traits>;
using slf_num_list_begin_t = list_begin<num_traits>;
using slf_num_list_end_t = list_end<num_traits>;
using slf_num_list_rbegin_t = list_rbegin<num_traits>;
using slf_num_list_rend_t = list_rend<num_traits>;
using slf_num_list_get_index_t = list_get_index<num_traits>;
using slf_num_list_set_index_t = list_set_index<num_traits>;
using slf_num_list_iterator_inc_t = iterator_inc<num_traits>;
using slf_num_list_iterator_dec_t = iterator_dec<num_traits>;
using slf_num_list_iterator_is_equal_t = iterator_is_equal<num_traits>;
using slf_num_list_iterator_not_equal_t = iterator_not_equal<num_traits>;
using slf_num_list_iterator_get_num_t = iterator_get<num_traits>;

// "entity_list" and "entity_list_iterator".
using slc_entity_list_t = slc_list_type<entity_traits>;
using slc_entity_list_iterator_t = slc_list_iterator_type<entity_traits>;
using slf_create_entity_list_t = list_create<entity_traits>;
using slf_destroy_entity_list_t = list_destroy<entity_traits>;
using slf_entity_list_size_t = list_size<entity_traits>;
using slf_entity_list_add_t = list_add<entity_traits>;
using slf_entity_list_remove_t = list_remove<entity_traits>;
using slf_entity_list_remove_it_t = list_remove_it<entity_traits>;
using slf_entity_list_begin_t = list_begin<entity_traits>;
using slf_entity_list_end_t = list_end<entity_traits>;
using slf_entity_list_rbegin_t = list_rbegin<entity_traits>;
using slf_entity_list_rend_t = list_rend<entity_traits>;
using slf_entity_list_get_index_t = list_get_index<entity_traits>;
using slf_entity_list_iterator_inc_t = iterator_inc<entity_traits>;
using slf_entity_list_iterator_dec_t = iterator_dec<entity_traits>;
using slf_entity_list_iterator_is_equal_t = iterator_is_equal<entity_traits>;
using slf_entity_list_iterator_not_equal_t = iterator_not_equal<entity_traits>;
using slf_entity_list_iterator_get_entity_t = iterator_get<entity_traits>;

// "str_list" and "str_list_iterator".
using slc_str_list_t = slc_list_type<str_traits>;
using slc_str_list_iterator_t = slc_list_iterator_type<str_traits>;
using slf_create_str_list_t = list_create<str_traits>;
using slf_destroy_str_list_t = list_destroy<str_traits>;
using slf_str_list_size_t = list_size<str_traits>;
using slf_str_list_add_t = list_add<str_traits>;
using slf_str_list_remove_t = list_remove<str_traits>;
using slf_str_list_remove_it_t = list_remove_it<str_traits>;
using slf_str_list_begin_t = list_begin<str_traits>;
using slf_str_list_end_t = list_end<str_traits>;
using slf_str_list_rbegin_t = list_rbegin<str_traits>;
using slf_str_list_rend_t = list_rend<str_traits>;
using slf_str_list_get_index_t = list_get_index<str_traits>;
using slf_str_list_iterator_inc_t = iterator_inc<str_traits>;
using slf_str_list_iterator_dec_t = iterator_dec<str_traits>;
using slf_str_list_iterator_is_equal_t = iterator_is_equal<str_traits>;
using slf_str_list_iterator_not_equal_t = iterator_not_equal<str_traits>;
using slf_str_list_iterator_get_str_t = iterator_get<str_traits>;

// "widget_list" and "widget_list_iterator".
using slc_widget_list_t = slc_list_type<widget_traits>;
using slc_widget_list_iterator_t = slc_list_iterator_type<widget_traits>;
using slf_create_widget_list_t = list_create<widget_traits>;
using slf_destroy_widget_list_t = list_destroy<widget_traits>;
using slf_widget_list_size_t = list_size<widget_traits>;
using slf_widget_list_add_t = list_add<widget_traits>;
using slf_widget_list_remove_t = list_remove<widget_traits>;
using slf_widget_list_remove_it_t = list_remove_it<widget_traits>;
using slf_widget_list_begin_t = list_begin<widget_traits>;
using slf_widget_list_end_t = list_end<widget_traits>;
using slf_widget_list_rbegin_t = list_rbegin<widget_traits>;
using slf_widget_list_rend_t = list_rend<widget_traits>;
using slf_widget_list_get_index_t = list_get_index<widget_traits>;
using slf_widget_list_clear_t = list_clear<widget_traits>;
using slf_widget_list_iterator_inc_t = iterator_inc<widget_traits>;
using slf_widget_list_iterator_dec_t = iterator_dec<widget_traits>;
using slf_widget_list_iterator_is_equal_t = iterator_is_equal<widget_traits>;
using slf_widget_list_iterator_not_equal_t = iterator_not_equal<widget_traits>;
using slf_widget_list_iterator_get_widget_t = iterator_get<widget_traits>;

// Each row gives the class the function goes into, its signature, the type it leaves behind and
// its maker. The result column has to match what the function really pushes, as the declared bytes
// come from it: vector3d gives 3 slots, 12 bytes, and a list or iterator handle gives 4. The two
// remove rows are told apart by their argument type.
const library_entry vector3d_list_functions[] = {
  {"_global_slc", "create_vector3d_list()", "vector3d_list", make_library_function<slf_create_vector3d_list_t>},
  {"_global_slc", "destroy_vector3d_list(vector3d_list)", "", make_library_function<slf_destroy_vector3d_list_t>},
  {"vector3d_list", "size()", "num", make_library_function<slf_vector3d_list_size_t>},
  {"vector3d_list", "add(vector3d)", "", make_library_function<slf_vector3d_list_add_t>},
  {"vector3d_list", "remove(vector3d)", "", make_library_function<slf_vector3d_list_remove_t>},
  {"vector3d_list", "remove(vector3d_list_iterator)", "vector3d_list_iterator", make_library_function<slf_vector3d_list_remove_it_t>},
  {"vector3d_list", "begin()", "vector3d_list_iterator", make_library_function<slf_vector3d_list_begin_t>},
  {"vector3d_list", "end()", "vector3d_list_iterator", make_library_function<slf_vector3d_list_end_t>},
  {"vector3d_list", "rbegin()", "vector3d_list_iterator", make_library_function<slf_vector3d_list_rbegin_t>},
  {"vector3d_list", "rend()", "vector3d_list_iterator", make_library_function<slf_vector3d_list_rend_t>},
  {"vector3d_list", "get_index(num)", "vector3d", make_library_function<slf_vector3d_list_get_index_t>},
};
// operator++ and operator-- have an iterator as result because they give the handle of another
// position's iterator.
const library_entry vector3d_list_iterator_functions[] = {
  {"vector3d_list_iterator", "operator++()", "vector3d_list_iterator", make_library_function<slf_vector3d_list_iterator_inc_t>},
  {"vector3d_list_iterator", "operator--()", "vector3d_list_iterator", make_library_function<slf_vector3d_list_iterator_dec_t>},
  {"vector3d_list_iterator", "operator==(vector3d_list_iterator)", "num", make_library_function<slf_vector3d_list_iterator_is_equal_t>},
  {"vector3d_list_iterator", "operator!=(vector3d_list_iterator)", "num", make_library_function<slf_vector3d_list_iterator_not_equal_t>},
  {"vector3d_list_iterator", "get_vector3d()", "vector3d", make_library_function<slf_vector3d_list_iterator_get_vector3d_t>},
};
// Of the five list tables only this one offers set_index; elsewhere a script can only remove an
// element and add one at the end.
const library_entry num_list_functions[] = {
  {"_global_slc", "create_num_list()", "num_list", make_library_function<slf_create_num_list_t>},
  {"_global_slc", "destroy_num_list(num_list)", "", make_library_function<slf_destroy_num_list_t>},
  {"num_list", "size()", "num", make_library_function<slf_num_list_size_t>},
  {"num_list", "add(num)", "", make_library_function<slf_num_list_add_t>},
  {"num_list", "remove(num)", "", make_library_function<slf_num_list_remove_t>},
  {"num_list", "remove(num_list_iterator)", "num_list_iterator", make_library_function<slf_num_list_remove_it_t>},
  {"num_list", "begin()", "num_list_iterator", make_library_function<slf_num_list_begin_t>},
  {"num_list", "end()", "num_list_iterator", make_library_function<slf_num_list_end_t>},
  {"num_list", "rbegin()", "num_list_iterator", make_library_function<slf_num_list_rbegin_t>},
  {"num_list", "rend()", "num_list_iterator", make_library_function<slf_num_list_rend_t>},
  {"num_list", "get_index(num)", "num", make_library_function<slf_num_list_get_index_t>},
  {"num_list", "set_index(num,num)", "", make_library_function<slf_num_list_set_index_t>},
};
const library_entry num_list_iterator_functions[] = {
  {"num_list_iterator", "operator++()", "num_list_iterator", make_library_function<slf_num_list_iterator_inc_t>},
  {"num_list_iterator", "operator--()", "num_list_iterator", make_library_function<slf_num_list_iterator_dec_t>},
  {"num_list_iterator", "operator==(num_list_iterator)", "num", make_library_function<slf_num_list_iterator_is_equal_t>},
  {"num_list_iterator", "operator!=(num_list_iterator)", "num", make_library_function<slf_num_list_iterator_not_equal_t>},
  {"num_list_iterator", "get_num()", "num", make_library_function<slf_num_list_iterator_get_num_t>},
};
const library_entry entity_list_functions[] = {
  {"_global_slc", "create_entity_list()", "entity_list", make_library_function<slf_create_entity_list_t>},
  {"_global_slc", "destroy_entity_list(entity_list)", "", make_library_function<slf_destroy_entity_list_t>},
  {"entity_list", "size()", "num", make_library_function<slf_entity_list_size_t>},
  {"entity_list", "add(entity)", "", make_library_function<slf_entity_list_add_t>},
  {"entity_list", "remove(entity)", "", make_library_function<slf_entity_list_remove_t>},
  {"entity_list", "remove(entity_list_iterator)", "entity_list_iterator", make_library_function<slf_entity_list_remove_it_t>},
  {"entity_list", "begin()", "entity_list_iterator", make_library_function<slf_entity_list_begin_t>},
  {"entity_list", "end()", "entity_list_iterator", make_library_function<slf_entity_list_end_t>},
  {"entity_list", "rbegin()", "entity_list_iterator", make_library_function<slf_entity_list_rbegin_t>},
  {"entity_list", "rend()", "entity_list_iterator", make_library_function<slf_entity_list_rend_t>},
  {"entity_list", "get_index(num)", "entity", make_library_function<slf_entity_list_get_index_t>},
};
const library_entry entity_list_iterator_functions[] = {
  {"entity_list_iterator", "operator++()", "entity_list_iterator", make_library_function<slf_entity_list_iterator_inc_t>},
  {"entity_list_iterator", "operator--()", "entity_list_iterator", make_library_function<slf_entity_list_iterator_dec_t>},
  {"entity_list_iterator", "operator==(entity_list_iterator)", "num", make_library_function<slf_entity_list_iterator_is_equal_t>},
  {"entity_list_iterator", "operator!=(entity_list_iterator)", "num", make_library_function<slf_entity_list_iterator_not_equal_t>},
  {"entity_list_iterator", "get_entity()", "entity", make_library_function<slf_entity_list_iterator_get_entity_t>},
};
// remove(str) drops every string with that text, while remove(str_list_iterator) goes by position,
// so the second is the way to drop one of several equal strings.
const library_entry str_list_functions[] = {
  {"_global_slc", "create_str_list()", "str_list", make_library_function<slf_create_str_list_t>},
  {"_global_slc", "destroy_str_list(str_list)", "", make_library_function<slf_destroy_str_list_t>},
  {"str_list", "size()", "num", make_library_function<slf_str_list_size_t>},
  {"str_list", "add(str)", "", make_library_function<slf_str_list_add_t>},
  {"str_list", "remove(str)", "", make_library_function<slf_str_list_remove_t>},
  {"str_list", "remove(str_list_iterator)", "str_list_iterator", make_library_function<slf_str_list_remove_it_t>},
  {"str_list", "begin()", "str_list_iterator", make_library_function<slf_str_list_begin_t>},
  {"str_list", "end()", "str_list_iterator", make_library_function<slf_str_list_end_t>},
  {"str_list", "rbegin()", "str_list_iterator", make_library_function<slf_str_list_rbegin_t>},
  {"str_list", "rend()", "str_list_iterator", make_library_function<slf_str_list_rend_t>},
  {"str_list", "get_index(num)", "str", make_library_function<slf_str_list_get_index_t>},
};
// The comparison rows compare places in a list, not the strings there: two places with equal text
// are different iterators.
const library_entry str_list_iterator_functions[] = {
  {"str_list_iterator", "operator++()", "str_list_iterator", make_library_function<slf_str_list_iterator_inc_t>},
  {"str_list_iterator", "operator--()", "str_list_iterator", make_library_function<slf_str_list_iterator_dec_t>},
  {"str_list_iterator", "operator==(str_list_iterator)", "num", make_library_function<slf_str_list_iterator_is_equal_t>},
  {"str_list_iterator", "operator!=(str_list_iterator)", "num", make_library_function<slf_str_list_iterator_not_equal_t>},
  {"str_list_iterator", "get_str()", "str", make_library_function<slf_str_list_iterator_get_str_t>},
};
// Only this table has clear(), so a widget list can be emptied and filled again under the same
// handle.
const library_entry widget_list_functions[] = {
  {"_global_slc", "create_widget_list()", "widget_list", make_library_function<slf_create_widget_list_t>},
  {"_global_slc", "destroy_widget_list(widget_list)", "", make_library_function<slf_destroy_widget_list_t>},
  {"widget_list", "size()", "num", make_library_function<slf_widget_list_size_t>},
  {"widget_list", "add(widget)", "", make_library_function<slf_widget_list_add_t>},
  {"widget_list", "remove(widget)", "", make_library_function<slf_widget_list_remove_t>},
  {"widget_list", "remove(widget_list_iterator)", "widget_list_iterator", make_library_function<slf_widget_list_remove_it_t>},
  {"widget_list", "begin()", "widget_list_iterator", make_library_function<slf_widget_list_begin_t>},
  {"widget_list", "end()", "widget_list_iterator", make_library_function<slf_widget_list_end_t>},
  {"widget_list", "rbegin()", "widget_list_iterator", make_library_function<slf_widget_list_rbegin_t>},
  {"widget_list", "rend()", "widget_list_iterator", make_library_function<slf_widget_list_rend_t>},
  {"widget_list", "get_index(num)", "widget", make_library_function<slf_widget_list_get_index_t>},
  {"widget_list", "clear()", "", make_library_function<slf_widget_list_clear_t>},
};
const library_entry widget_list_iterator_functions[] = {
  {"widget_list_iterator", "operator++()", "widget_list_iterator", make_library_function<slf_widget_list_iterator_inc_t>},
  {"widget_list_iterator", "operator--()", "widget_list_iterator", make_library_function<slf_widget_list_iterator_dec_t>},
  {"widget_list_iterator", "operator==(widget_list_iterator)", "num", make_library_function<slf_widget_list_iterator_is_equal_t>},
  {"widget_list_iterator", "operator!=(widget_list_iterator)", "num", make_library_function<slf_widget_list_iterator_not_equal_t>},
  {"widget_list_iterator", "get_widget()", "widget", make_library_function<slf_widget_list_iterator_get_widget_t>},
};

// One element type's functions: the list type's part and the iterator type's part.
struct list_group
{
  // Holds the create and destroy rows too, though those go into the global class and not into the
  // list's.
  std::span<const library_entry> list_part;
  std::span<const library_entry> iterator_part;
};

template <class list_type, class iterator_type>
void register_group(const list_group& g)
{
  // The class has to exist before its rows are registered, since they look it up by name;
  // otherwise each row of that type would be reported and left out. The global class has to be
  // there already, for the create and destroy rows.
  new list_type;
  register_library_entries(g.list_part);
  new iterator_type;
  register_library_entries(g.iterator_part);
}

// The groups are paired with their classes by hand in register_list_lib; the compiler does not
// check that a group and the classes it is registered with share an element type.
const list_group vector3d_group{vector3d_list_functions, vector3d_list_iterator_functions};
const list_group num_group{num_list_functions, num_list_iterator_functions};
const list_group entity_group{entity_list_functions, entity_list_iterator_functions};
const list_group str_group{str_list_functions, str_list_iterator_functions};
const list_group widget_group{widget_list_functions, widget_list_iterator_functions};
} // namespace

template <class E>
std::vector<std::unique_ptr<script_list<E>>>& script_lists()
{
  // Made at the first call and shared by all callers for this element type. The unique_ptrs own
  // the lists.
  static std::vector<std::unique_ptr<script_list<E>>> lists;
  return lists;
}

// The template's body is in this source file, so other source files rely on these instantiations.
// A new element type needs a line here and in destroy_script_lists, and a group in
// register_list_lib and list_library_entries.
template std::vector<std::unique_ptr<vector3d_list>>& script_lists<vector3d>();
template std::vector<std::unique_ptr<num_list>>& script_lists<float>();
template std::vector<std::unique_ptr<entity_list>>& script_lists<entity_element>();
template std::vector<std::unique_ptr<str_list>>& script_lists<std::unique_ptr<script_string>>();
template std::vector<std::unique_ptr<widget_list>>& script_lists<widget_element>();

namespace
{
// One total for the lists of all element types together; only count_script_list_bytes changes it.
std::size_t list_bytes = 0;
}

std::size_t script_list_bytes()
{
  return list_bytes;
}

bool script_lists_fit(std::size_t more)
{
  // Written without list_bytes + more, which could wrap around. The first test keeps the
  // subtraction from going below zero. With a limit of 100 and 70 held, 30 more fits and 31 does
  // not.
  return more <= script_list_bytes_limit && list_bytes <= script_list_bytes_limit - more;
}

// Takes a signed change, so one function serves growth and shrinking: 100 held and -40 gives 60.
// Callers must never take off more than they counted, or the negative sum turns into a huge total
// and nothing fits any more.
void count_script_list_bytes(std::ptrdiff_t bytes)
{
  list_bytes = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(list_bytes) + bytes);
}

// Destroys the lists of all five element types, whether or not scripts destroyed them. The
// registries themselves stay and can be filled again, and the registered classes and functions are
// not touched.
void destroy_script_lists()
{
  script_lists<vector3d>().clear();
  script_lists<float>().clear();
  script_lists<entity_element>().clear();
  script_lists<std::unique_ptr<script_string>>().clear();
  script_lists<widget_element>().clear();
}

void register_list_lib(const list_element_kinds& kinds)
{
  // Stored first, before any function that reads the tests can be called.
  element_kinds = kinds;
  register_group<slc_vector3d_list_t, slc_vector3d_list_iterator_t>(vector3d_group);
  register_group<slc_num_list_t, slc_num_list_iterator_t>(num_group);
  register_group<slc_entity_list_t, slc_entity_list_iterator_t>(entity_group);
  register_group<slc_str_list_t, slc_str_list_iterator_t>(str_group);
  register_group<slc_widget_list_t, slc_widget_list_iterator_t>(widget_group);
}

// Gives the rows that register_list_lib registers, in the same order, without registering
// anything.
std::span<const library_entry> list_library_entries()
{
  // Built once, at the first call. Being static and const, it keeps the returned span valid for
  // later callers. The rows are copied, but their text pointers lead to string literals, which
  // last as long as the program.
  static const std::vector<library_entry> all = [] {
    std::vector<library_entry> out;
    // Each group gives its list rows and then its iterator rows, for vectors 11 and then 5.
    for (const list_group* g : {&vector3d_group, &num_group, &entity_group, &str_group, &widget_group})
    {
      out.insert(out.end(), g->list_part.begin(), g->list_part.end());
      out.insert(out.end(), g->iterator_part.begin(), g->iterator_part.end());
    }
    return out;
  }();
  return all;
}
