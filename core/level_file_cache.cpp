/*
 * Writes the lists of used files to the development host: one for the level, and one for each
 * auxiliary stash whose kind is not aux_stash_kind_0. write_level_cache puts the file records in a
 * balanced tree and walks it once per list. write_level_cache_tree picks the records that belong
 * to the list at hand. A system list is then copied to temp_aux.txt.
 */
#include "core/developer_options.h"
#include "core/error_context.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "core/os_file.h"
#include "core/stash.h"
#include "core/stash_builder.h"
#include "core/error.h"

#include <cstdio>

namespace {

// Replaces the root's "heroes\temp_aux.txt" with the contents of a list just written.
void copy_to_temp_aux(const char* root_dir, const char* list)
{
  int file = host_fopen(list, HOST_READ);
  if (file < 0)
    return;
  unsigned char* bytes = nullptr;
  unsigned int size = 0;
  // An empty or unreadable list leaves temp_aux.txt as it was. Failures here are silent and do not
  // change write_level_cache's result.
  if (_read_file(file, bytes, size) && size != 0)
  {
    char temp_aux[stash::filename_size];
    std::snprintf(temp_aux, sizeof temp_aux, "%sheroes\\temp_aux.txt", root_dir);
    const int out = host_fopen(temp_aux, HOST_WRITE);
    if (out >= 0)
    {
      host_write(out, bytes, int(size));
      host_fclose(out);
    }
  }
  delete[] bytes;
}

}  // namespace

bool file_manager::write_level_cache()
{
  // The lists go to the development host; a console without one writes none, and that
  // is no fault of the level.
  if (!host_attached())
  {
    vrxPrintf("No development host attached: the level's file lists are not written\n");
    return false;
  }
  // The lists follow a balanced tree of the records by name, each added as it was made.
  AvlTree<file_info_node> listed;
  for (file_info_node* record : file_records.in_order())
    listed.add(record);
  bool all_written = true;
  const filespec archive(stash_path);
  // The level's list goes into the directory of stash_path: "out\a.bin" with the stash name "menu"
  // gives "out\menu.gcfmc".
  const stringx level_list = archive.path + stash_name.unpack_string() + ".gcfmc";
  int file = host_fopen(level_list.c_str(), HOST_WRITE);
  if (file < 0)
  {
    warning("Could not write level files used cache");
    all_written = false;
  }
  else
  {
    // Set before the loop below, which writes the maximum of each kind as the list's header lines.
    stash::set_aux_stash_runtime_buffer_max(stash::aux_stash_hero, stash_name == pstring("menu") ? 0 : 1);
    for (int kind = 0; kind < stash::aux_kind_count; ++kind)
      host_fprintf(file, "$ auxtype %d needs %d\r\n", kind,
                   int(stash::get_aux_stash_runtime_buffer_max(stash::aux_stash_enum(kind))));
    // none_assigned_index asks for the level's own list instead of a stash's.
    write_level_cache_tree(file, listed.root, stash::none_assigned_index);
    host_fclose(file);
  }

  // These lists are attempted even when the level's list failed, but the first failure among them
  // ends the loop.
  for (std::size_t i = 0; i < stash::aux_stash_table.size(); ++i)
  {
    const stash::aux_stash_table_t& record = stash::aux_stash_table[i];
    if (record.kind == stash::aux_stash_kind_0)
      continue;
    char list[stash::filename_size];
    std::snprintf(list, sizeof list, "heroes\\%s.gcfmc", record.file_name);
    file = host_fopen(list, HOST_WRITE);
    if (file < 0)
    {
      warning("Could not write system files used cache");
      all_written = false;
      break;
    }
    // i must be the table position, since it is compared with each record's aux.index.
    write_level_cache_tree(file, listed.root, int(i));
    host_fclose(file);
    // Copied only after the close, because the list is opened again for reading.
    copy_to_temp_aux(root_dir, list);
  }
  return all_written;
}

// Writes a node before its left and right subtrees, so a tree with b above a and c gives the order
// b, a, c. Every walk visits all records, so an unused one is reported once per list.
void file_manager::write_level_cache_tree(int& file, TreeNode<file_info_node>* node, int aux_index)
{
  if (!node)
    return;
  const file_info_node& record = *node->data;
  const char* name = record.name.unpack_string();
  if (!(record.flags & file_info_node::used))
    debug_print("Warning, %s wasn't used, it will not be written to the file cache.", name);
  else
  {
    const bool level_list = aux_index == stash::none_assigned_index;
    // The level's list takes the records of aux_stash_kind_0 whatever their index; a stash's list
    // needs another kind and a matching index.
    const bool written = level_list ? record.aux.kind == stash::aux_stash_kind_0
                                    : record.aux.kind != stash::aux_stash_kind_0 && record.aux.index == aux_index;
    if (written)
    {
      const stash::aux_stash_table_t* archive = stash::lookup_aux_stash_name_by_index(record.aux.index);
      const char* aux_name = archive ? archive->name.unpack_string() : stash::none_assigned_pstr.unpack_string();
      // The root itself is written as no directory, so the line stays a path relative to it.
      const char* dir = record.dir[0] == '\\' && record.dir[1] == '\0' ? "" : record.dir;
      host_fprintf(file, "%d,%s,%s%s\r\n", int(record.aux.kind), aux_name, dir, name);
      if (chatty_load())
      {
        if (level_list)
          debug_print("%s written to the file cache.", name);
        else
          debug_print("%s written to %s aux cache.", name, archive ? archive->file_name : "");
      }
    }
  }
  write_level_cache_tree(file, node->left, aux_index);
  write_level_cache_tree(file, node->right, aux_index);
}
