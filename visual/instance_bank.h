#pragma once

#include "core/stringx.h"

#include <memory>
#include <vector>

// Shared instances by file name with reference counts; an instance is freed when its
// last reference goes.
template <class T>
class instance_bank
{
public:
  T* new_instance(const stringx& path, unsigned flags)
  {
    for (record& r : records)
      if (r.name == path)
      {
        ++r.refs;
        return r.object.get();
      }
    records.push_back({path, std::make_unique<T>(path, flags), 1});
    return records.back().object.get();
  }

  T* new_instance(T* object)
  {
    if (record* r = find(object))
      ++r->refs;
    return object;
  }

  void delete_instance(T* object)
  {
    for (auto it = records.begin(); it != records.end(); ++it)
      if (it->object.get() == object)
      {
        if (--it->refs <= 0)
          records.erase(it);
        return;
      }
  }

  int ref_count(const T* object) const
  {
    for (const record& r : records)
      if (r.object.get() == object)
        return r.refs;
    return 0;
  }

  void purge() { records.clear(); }

private:
  struct record
  {
    stringx name;
    std::unique_ptr<T> object;
    int refs;
  };

  record* find(const T* object)
  {
    for (record& r : records)
      if (r.object.get() == object)
        return &r;
    return nullptr;
  }

  std::vector<record> records;
};
