#pragma once

#include "core/stringx.h"
#include "visual/instance_bank.h"

#include <memory>

class chunk_file;
class vr_pmesh;
struct instance_render_info;

// Up to four alternative meshes of a mesh, each drawn beyond its distance from the eye;
// they come from the companion file "<bare name>L.txtmesh" into a bank of their own.
class lod_info
{
public:
  static constexpr int slot_count = 4;

  lod_info();
  ~lod_info();
  lod_info(const lod_info&) = delete;
  lod_info& operator=(const lod_info&) = delete;

  void init();
  // Reads the companion file of the mesh file; a missing one is no error.
  void setup_bank(chunk_file& mesh_file);
  void sort_meshes();
  // The slot's mesh for the instance's distance from the eye, or null.
  vr_pmesh* get_mesh_ptr(const instance_render_info* info) const;

  float get_range(int slot) const { return range[slot]; }
  vr_pmesh* get_mesh(int slot) const { return mesh[slot]; }
  int get_count() const { return count; }
  const stringx& get_name() const { return name; }
  instance_bank<vr_pmesh>& get_bank() { return *bank; }

private:
  friend void serial_in(chunk_file& file, lod_info* lod);

  float range[slot_count];
  vr_pmesh* mesh[slot_count];
  int count = 0;
  std::unique_ptr<instance_bank<vr_pmesh>> bank;
  stringx name;
};

// Reads one "lod" block of a mesh file into the next slot.
void serial_in(chunk_file& file, lod_info* lod);
