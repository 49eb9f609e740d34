#pragma once

#include "core/stringx.h"
#include "script/script_object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <string_view>
#include <unordered_map>
#include <vector>

// The running level's compiled scripts: loads the SX file and its code image, links the
// code, and runs every thread of every instance once per frame.
class script_manager
{
public:
  // Bounds on counts read from an SX file; a compiled script never comes near them.
  static constexpr unsigned max_strings = 65536;
  static constexpr int max_items = 65536;
  static constexpr int max_block_size = 1 << 17;

  script_manager();
  ~script_manager();
  script_manager(const script_manager&) = delete;
  script_manager& operator=(const script_manager&) = delete;

  void load(const char* sx_name);
  void link();
  void run(float frame_time, bool force);
  script_object* find_object(const stringx& name) const;
  void clear();

  float get_frame_time() const { return frame_time; }
  // The frame time of the script pass running now: the last one any manager started.
  static float get_pass_frame_time() { return pass_frame_time; }
  const stringx& get_sx_name() const { return sx_name; }
  // The file of the compiled code the script file names: its name with a "b" after it.
  stringx get_code_name() const { return sx_name + "b"; }
  // The run list: global objects first, then ordinary ones in load order.
  const std::vector<std::unique_ptr<script_object>>& get_objects() const { return objects; }

  // The one interned copy of a text that link strings point into.
  script_string* intern(const stringx& text);
  // The interned copy of string `index` of the SX string table; null when out of range.
  script_string* intern_table_string(unsigned index);

  // Loading in steps, as `load` does it.
  void set_sx_name(const stringx& name) { sx_name = name; }
  void set_code_image(const std::uint8_t* image, int size);
  const std::uint8_t* get_code_image() const { return code_image; }
  int get_code_image_size() const { return code_image_size; }
  void set_string_table(std::vector<stringx> table);
  // String `index` of the SX string table; null when out of range.
  const stringx* table_string(unsigned index) const;
  // Registers a read object: name map, run list and its script value type.
  script_object* add_object(std::unique_ptr<script_object> object);

private:
  bool read_string_table(chunk_file& file);

  static float pass_frame_time;

  std::vector<std::unique_ptr<script_object>> objects;
  struct name_hash
  {
    std::size_t operator()(const stringx& s) const
    {
      return std::hash<std::string_view>()({s.c_str(), static_cast<std::size_t>(s.length())});
    }
  };
  std::unordered_map<stringx, script_object*, name_hash> by_name;
  // Its nodes come from a store of their own, given back whole when it is cleared. The map
  // clears in its own order, which decides the order their script handles are freed in.
  std::pmr::monotonic_buffer_resource interned_store;
  std::pmr::map<stringx, script_string> interned{&interned_store};
  float frame_time = 0.0f;
  std::vector<stringx> string_table;
  // What each table string was interned as so far, null where not yet.
  std::vector<script_string*> table_interned;
  const std::uint8_t* code_image = nullptr;
  int code_image_size = 0;
  stringx sx_name;
};
