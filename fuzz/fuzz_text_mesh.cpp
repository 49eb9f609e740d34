// Feeds arbitrary bytes to the text-mesh reader (with a level-of-detail companion of the
// same bytes), the billboard reader, the material reader and the particle-file reader of a
// temporary disc, then walks what they built and runs the particles a few frames.
#include "fuzz/fuzz_disc.h"
#include "core/chunk_file.h"
#include "entity/entity_id.h"
#include "visual/material.h"
#include "world/particle_generator.h"
#include "visual/visual_rep.h"
#include "visual/vr_billboard.h"
#include "visual/vr_pmesh.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static bool ready = (fuzz_disc::set_up("[.TXTMESH]\n\\\n[.TBB]\n\\\n[.MAT]\n\\\n[.ENT]\n\\\n"), true);
  (void)ready;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz_disc::write_file("m.txtmesh", bytes);
  fuzz_disc::write_file("mL.txtmesh", bytes);
  fuzz_disc::write_file("b.tbb", bytes);
  fuzz_disc::write_file("m.mat", bytes);
  fuzz_disc::write_file("p.ent", bytes);
  {
    vr_pmesh mesh(stringx("m.txtmesh"), 0);
    unsigned int sum = 0;
    for (int f = 0; f < mesh.get_max_faces(0.0f); ++f)
      for (int c = 0; c < 3; ++c)
        sum += mesh.get_wedge_ref(static_cast<unsigned int>(f), c) < static_cast<unsigned int>(mesh.get_num_wedges());
    instance_render_info info;
    mesh.render_instance(0, &info, nullptr);
    mesh.render_passes_needed();
    (void)sum;
    vr_billboard billboard(stringx("b.tbb"), 0);
    chunk_file file;
    file.open(stringx("m.mat"), 1);
    if (file.get_mode())
      material(file, stringx("gct\\"), 0, 0).is_translucent();
    particle_generator sparks(stringx("p"), ANONYMOUS, PARTICLE, EFLAG_VISIBLE);
    for (int f = 0; f < 3; ++f)
      sparks.frame_advance(0.05f);
    (void)sparks.live_particle_count();
  }
  // The particle file's billboard is banked under its name: the next input reads afresh.
  purge_visual_reps();
  file_manager::instance->clear_level_context();
  return 0;
}
