/*
 * Loads a level's compiled scripts, keeps the resulting objects and steps their threads. The
 * string table is read first, because each object after it gives its name as an index into that
 * table. The object list owns the objects, while the name map holds plain pointers into it and a
 * script value type is registered for a name that has none yet. Linking is a separate walk over
 * the objects, which loading leaves to the caller. Clearing undoes all this in an order that keeps
 * pointed-to things alive until their users are gone.
 */
#include "script/script_manager.h"

#include "core/chunk_file.h"
#include "core/file_manager.h"
#include "core/error.h"
#include "script/script.h"
#include "script/vm_thread.h"

namespace
{
const chunk_flavor chunk_string_table{"strngtbl"};
const chunk_flavor chunk_script_objects{"scrobjs"};

// Tabs and line ends may stand in a text; no other control byte is written by the compiler.
bool holds_control_byte(const stringx& text)
{
  for (int i = 0; i < text.length(); ++i)
  {
    // Where plain char is signed, a byte from 0x80 up would be negative and pass for one below
    // 0x20. With the cast 0xE9 is 233 and is accepted, while 0x07 is still caught.
    const unsigned char c = static_cast<unsigned char>(text.c_str()[i]);
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
      return true;
  }
  return false;
}
} // namespace

script_manager::script_manager() = default;

script_manager::~script_manager() { clear(); }

void script_manager::set_code_image(const std::uint8_t* image, int size)
{
  code_image = image;
  // Without an image the size is 0 whatever the caller passed, so the size alone bounds a read.
  code_image_size = image && size > 0 ? size : 0;
}

const stringx* script_manager::table_string(unsigned index) const
{
  return index < string_table.size() ? &string_table[index] : nullptr;
}

script_string* script_manager::intern(const stringx& text)
{
  // A new entry is built only for a text not seen before. Map nodes do not move, so the pointer
  // stays good until clear().
  return &interned.try_emplace(text, text).first->second;
}

script_string* script_manager::intern_table_string(unsigned index)
{
  if (index >= string_table.size())
    return nullptr;
  // The cache grows to the table's size on first use, with null entries for strings not interned
  // yet. It is emptied wherever the table changes, or an index could give a string of the table
  // before.
  table_interned.resize(string_table.size());
  script_string*& known = table_interned[index];
  if (!known)
    known = intern(string_table[index]);
  return known;
}

void script_manager::set_string_table(std::vector<stringx> table)
{
  string_table = std::move(table);
  table_interned.clear();
}

script_object* script_manager::find_object(const stringx& name) const
{
  auto it = by_name.find(name);
  return it == by_name.end() ? nullptr : it->second;
}

script_object* script_manager::add_object(std::unique_ptr<script_object> object)
{
  script_object* o = object.get();
  // A later object of the same name takes over the map entry, while the earlier one stays in the
  // run list.
  by_name[o->get_name()] = o;
  // A global goes to the very front, so globals stand in reverse load order: loading A, G1, B, G2
  // gives G2, G1, A, B.
  if (o->get_is_global())
    objects.insert(objects.begin(), std::move(object));
  else
    objects.push_back(std::move(object));
  // The type registers itself with the registry, which owns it, so the pointer is not kept here.
  if (slc_manager::instance && !slc_manager::instance->find(o->get_name()))
    new slc_script_object_t(this, o->get_name());
  return o;
}

void script_manager::link()
{
  for (auto& o : objects)
    o->link(*this);
}

float script_manager::pass_frame_time = 0.0f;

void script_manager::run(float frame_time_in, bool force)
{
  frame_time = frame_time_in;
  pass_frame_time = frame_time_in;
  for (std::size_t i = 0; i < objects.size(); ++i)
    if (objects[i]->has_threads())
      objects[i]->run(force);
}

void script_manager::clear()
{
  // The native starter's level script goes with the objects.
  script::gso = nullptr;
  script::gsoi = nullptr;
  script::thread = nullptr;
  code_image = nullptr;
  code_image_size = 0;
  // The types go while the objects still exist, since the names to destroy are read from the
  // objects.
  for (auto& o : objects)
    if (slc_manager::instance)
      slc_manager::instance->destroy(o->get_name());
  objects.clear();
  by_name.clear();
  table_interned.clear();
  // The map must drop its nodes before the store is released. Releasing first would free the
  // memory under strings whose destructors have yet to run.
  interned.clear();
  interned_store.release();
}

bool script_manager::read_string_table(chunk_file& file)
{
  unsigned count = 0;
  serial_in(file, &count);
  // Tested before the table is sized, so a bad count cannot ask for a huge allocation; 65536
  // itself is accepted.
  if (count > max_strings)
  {
    error("%s: bad string count %u", sx_name.c_str(), count);
    return false;
  }
  string_table.assign(count, stringx());
  table_interned.clear();
  for (unsigned i = 0; i < count; ++i)
  {
    serial_in(file, &string_table[i]);
    // A zero byte, which ends the text the reader keeps, is a control byte too.
    if (holds_control_byte(string_table[i]) || file.last_string_held_zero())
    {
      error("%s: string %u of its table holds a control byte that no script text holds", sx_name.c_str(), i);
      return false;
    }
  }
  return true;
}

void script_manager::load(const char* name)
{
  sx_name = stringx(name);
  chunk_file file;
  file.open(sx_name, 1);
  if (!file.get_mode())
    return;
  chunk_flavor flavor{"UNREG"};
  serial_in(file, &flavor);
  if (flavor != chunk_string_table)
  {
    error("%s", (sx_name + ": bad SX file; Please recompile this SX with the latest script compiler").c_str());
    file.close();
    return;
  }
  const stringx code_name = get_code_name();
  // For "levels\a.sxb" the slash is at 6, giving the directory "levels\" and the file "a.sxb".
  // With no backslash the index is -1, so the substring from 0 is the whole name.
  const int slash = code_name.rfind('\\');
  const stringx dir = slash >= 0 ? code_name.substr(0, slash + 1) : stringx();
  int size = 0;
  const std::uint8_t* image =
    file_manager::instance
      ? file_manager::instance->acquire_memory_image(code_name.substr(slash + 1).c_str(),
                                                     slash >= 0 ? dir.c_str() : nullptr, &size)
      : nullptr;
  if (!image)
  {
    error("%s", (code_name + ": executable code file is missing; this is now required with the sx file").c_str());
    file.close();
    return;
  }
  set_code_image(image, size);
  if (read_string_table(file))
  {
    serial_in(file, &flavor);
    if (flavor != chunk_script_objects)
      error("%s", (sx_name + ": bad format; file must be updated").c_str());
    for (serial_in(file, &flavor); flavor != CHUNK_END; serial_in(file, &flavor))
    {
      if (flavor != CHUNK_SCRIPT_OBJECT)
      {
        error("%s", (sx_name + ": bad format; file must be updated").c_str());
        continue;
      }
      auto object = std::make_unique<script_object>(this);
      unsigned index = 0;
      serial_in(file, &index);
      const stringx* object_name = table_string(index);
      object->set_name(object_name ? *object_name : stringx());
      // A badly named object is refused but still read, because its body must be passed to reach
      // the next object.
      if (!object_name)
        object->refuse(stringx(), "name index out of range");
      else if (!is_printable_name(*object_name))
        object->refuse(stringx(), "its name holds a byte that no name holds");
      serial_in(file, object.get());
      const bool read = add_object(std::move(object))->was_read();
      // Where a broken object ends in the file is not known: nothing after it is read.
      if (!read)
        break;
    }
  }
  // From here on table_string gives null for every index, so table indexes must be resolved while
  // the objects are being read.
  string_table.clear();
  table_interned.clear();
  file.close();
}
