#pragma once

#include "core/chunk_file.h"
#include "core/error.h"
#include "core/error_context.h"
#include "core/filespec.h"
#include "core/stringx.h"

#include <map>
#include <memory>
#include <string>

// Shared instances with reference counts, keyed by a label (a file's bare name or a
// material name) and findable by pointer. T is built from (file name, flags) or from
// (chunk_file&, flags).
template <class T>
class instance_bank
{
public:
  instance_bank() = default;
  instance_bank(const instance_bank&) = delete;
  instance_bank& operator=(const instance_bank&) = delete;
  // Entries still held are reported; their instances go with them.
  ~instance_bank()
  {
    for (std::size_t i = 0; i < by_label.size(); ++i)
      debug_print("WARNING: Unreleased instance.");
  }

  // The instance under exactly this label; no reference taken.
  T* find_instance(const stringx& label) const
  {
    const auto it = by_label.find(label.c_str());
    return it == by_label.end() ? nullptr : it->second->instance.get();
  }
  // The instance under the file's bare name; no reference taken.
  T* find_instance_by_filename(const stringx& file) const { return find_instance(filespec(file).name); }

  // Registers an instance under a label not yet held, with count 1.
  void insert_new_object(T* object, const stringx& label) { add(std::unique_ptr<T>(object), label); }

  // The shared instance of the file's bare name, loaded from the full name when absent.
  T* new_instance(const stringx& file, unsigned int flags)
  {
    const stringx label = filespec(file).name;
    if (ref_t* r = find_ref(label))
      return take(r);
    return add(std::make_unique<T>(file, flags), label);
  }

  // Reads one instance from the open file; when the label is held the one read is
  // dropped, so the file still moves past the record.
  T* new_instance(chunk_file& file, const stringx& label, unsigned int flags)
  {
    auto read = std::make_unique<T>(file, flags);
    if (ref_t* r = find_ref(label))
      return take(r);
    return add(std::move(read), label);
  }

  // One more reference to a held instance; null (reported) for one the bank does not hold.
  T* new_instance(T* object)
  {
    const auto it = by_pointer.find(object);
    if (it == by_pointer.end())
    {
      error("instance_bank::new_instance: instance not in the bank");
      return nullptr;
    }
    return take(it->second);
  }

  // Shared copies of objects that name themselves (materials): an entry of the same
  // name is shared only when T::shares_with says so, else the copy gets a label of its own.
  T* new_instance(const T& object)
  {
    stringx label = object.get_name();
    for (int n = 1;; ++n)
    {
      ref_t* r = find_ref(label);
      if (!r)
        return add(std::make_unique<T>(object), label);
      if (r->instance->shares_with(object))
        return take(r);
      label = object.get_name() + "#" + stringx(n);
    }
  }

  // Null does nothing; the last reference deletes the instance.
  void delete_instance(T* object)
  {
    const auto it = by_pointer.find(object);
    if (it == by_pointer.end())
      return;
    ref_t* r = it->second;
    if (r->refs > 1)
    {
      --r->refs;
      return;
    }
    by_pointer.erase(it);
    by_label.erase(r->label.c_str());
  }

  int ref_count(const T* object) const
  {
    const auto it = by_pointer.find(object);
    return it == by_pointer.end() ? 0 : it->second->refs;
  }
  std::size_t size() const { return by_label.size(); }

  // Deletes every instance, whatever its count.
  void purge()
  {
    by_pointer.clear();
    by_label.clear();
  }
  void debug_dump() const {}

private:
  struct ref_t
  {
    stringx label;
    std::unique_ptr<T> instance;
    int refs = 1;
  };

  ref_t* find_ref(const stringx& label)
  {
    const auto it = by_label.find(label.c_str());
    return it == by_label.end() ? nullptr : it->second.get();
  }
  static T* take(ref_t* r)
  {
    ++r->refs;
    return r->instance.get();
  }
  T* add(std::unique_ptr<T> object, const stringx& label)
  {
    T* raw = object.get();
    auto r = std::make_unique<ref_t>(ref_t{label, std::move(object), 1});
    by_pointer[raw] = r.get();
    by_label[label.c_str()] = std::move(r);
    return raw;
  }

  std::map<std::string, std::unique_ptr<ref_t>> by_label;
  std::map<const T*, ref_t*> by_pointer;
};
