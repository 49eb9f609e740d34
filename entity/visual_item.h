#pragma once

#include "entity/entity.h"
#include "entity/item.h"

#include <cstdint>
#include <memory>
#include <vector>

// The model of a held item on its holder: a plain entity parented to the holder, or to a
// named member of a character, lit with the holder's lights. The holder is held by script
// handle, so one that leaves the world is forgotten.
class visual_item : public entity
{
public:
  visual_item(const entity_id& id, unsigned int flags);

  bool is_a_visual_item() const override { return true; }
  // Kept among the world's active entities.
  bool possibly_active() const override { return true; }
  // The holder's light set while the holder is there and visible; none otherwise.
  light_manager* get_light_set() const override;

  // Parents the model to the owner's member of that name when the owner is a character that
  // has one, else to the owner, at the offset, and shows it. The flag is not used.
  virtual void set_placement(entity* owner, const stringx& member_name, const po& offset, bool);
  entity* get_owner() const;
  void set_owner(entity* e);

private:
  uint32_t owner = 0;
};

// An item whose model changes with its count: each range of counts has its own visual
// representation, and the item shows the one its count falls into.
class morphable_item : public item
{
public:
  // A range of counts and its model; high -1 has no upper bound.
  struct morph_range
  {
    int32_t low = 0;
    int32_t high = -1;
    // The visual representation's file, with the entity file's directory.
    stringx visrep;

    bool contains(int32_t c) const { return c >= low && (c <= high || high == -1); }
  };

  // Read from the old-format file after the item's own section: more item sections, whose
  // values now stay, and the morph ranges, until "chunkend" or the end of the file.
  morphable_item(const stringx& name, const entity_id& id, entity_flavor_t flavor, bool active, bool stationary);
  // The item's defaults without ranges.
  morphable_item(const entity_id& id, entity_flavor_t flavor, unsigned int flags);

  bool is_a_morphable_item() const override { return true; }
  entity* make_instance(const entity_id& id, unsigned int flags) const override;
  // The item's frame, then the model of a changed count.
  void frame_advance(float t) override;

  using item::copy_instance_data;
  // As the item's copy, visible, with copies of the source's ranges and no model chosen.
  virtual void copy_instance_data(const morphable_item& source);

  // Takes the model of the first range that holds the count but not the count shown last;
  // the count is shown either way. The argument is not used.
  void set_range_visrep(int);
  void dump_ranges();
  // The "morph_ranges:" section; each model is loaded as it is read.
  void read_morph_ranges(chunk_file& f);

  const std::vector<std::unique_ptr<morph_range>>& get_ranges() const { return ranges; }
  int32_t get_shown_count() const { return shown_count; }

private:
  std::vector<std::unique_ptr<morph_range>> ranges;
  int32_t shown_count = -1;
};
