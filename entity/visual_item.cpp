/*
 * Implements an entity that is hung on an owner and borrows its lights, and an item whose model
 * follows its count. The item's ranges are read from its file or copied from another item, each
 * pairing counts with a model path. Every frame the count is compared with shown_count, and a
 * change may swap the model; -1 there stands for no count shown yet.
 */
#include "entity/visual_item.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "core/script_handle.h"
#include "entity/conglomerate.h"
#include "visual/visual_rep.h"
#include "visual/vr_pmesh.h"

visual_item::visual_item(const entity_id& id, unsigned int flags) : entity(id, ENTITY, flags) {}

entity* visual_item::get_owner() const { return script_handles::find_as<entity>(owner); }

void visual_item::set_owner(entity* e) { owner = script_handles::of(e); }

// Null when there is no owner, when it is gone, or while it is hidden.
light_manager* visual_item::get_light_set() const
{
  const entity* holder = get_owner();
  return holder && holder->is_visible() ? holder->get_light_set() : nullptr;
}

void visual_item::set_placement(entity* new_owner, const stringx& member_name, const po& offset, bool)
{
  set_owner(new_owner);
  entity* parent = new_owner;
  // Only the link parent narrows to the named member; the owner stays the whole conglomerate, so
  // the light set still comes from that. A name that finds no member leaves the owner as parent.
  if (new_owner && new_owner->get_flavor() == CONGLOMERATE && member_name.length())
    if (entity* member = static_cast<conglomerate*>(new_owner)->get_member(member_name))
      parent = member;
  link_ifc()->set_parent(parent);
  // The offset is relative to the parent, so the link has to be made first.
  set_rel_po(offset);
  dirty_family(false);
  po_changed();
  set_visible(true);
}

morphable_item::morphable_item(const stringx& file_name, const entity_id& id, entity_flavor_t flavor, bool active,
                               bool stationary)
    : item(file_name, id, flavor, active, stationary, false)
{
  dump_ranges();
  set_visible(true);
  if (my_fs.get_mode())
    for (stringx word = next_word(my_fs); !at_chunk_end(word); word = next_word(my_fs))
    {
      if (word == "item:")
        read_item_data(my_fs);
      else if (word == "morph_ranges:")
        read_morph_ranges(my_fs);
      else
        my_fs.report_fault(stringx("unknown keyword '") + word + "' in morphable_item section");
    }
  my_fs.close();
  shown_count = -1;
}

morphable_item::morphable_item(const entity_id& id, entity_flavor_t flavor, unsigned int flags)
    : item(id, flavor, flags)
{
}

void morphable_item::read_morph_ranges(chunk_file& f)
{
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    if (word != "range")
    {
      f.report_fault(stringx("unknown keyword '") + word + "' in morph_ranges section");
      continue;
    }
    auto range = std::make_unique<morph_range>();
    serial_in(f, &range->low);
    stringx model = next_word(f);
    // Both "range 5 model" and "range 2 - 4 model" are accepted; without the dash, high keeps the
    // value morph_range starts with.
    if (model == "-")
    {
      serial_in(f, &range->high);
      model = next_word(f);
    }
    // A range cut short ends the section rather than reading on into the next one.
    if (at_chunk_end(model))
    {
      f.report_fault(stringx("range ") + stringx(range->low) + " without a model in morph_ranges section");
      return;
    }
    range->visrep = f.get_dir() + model;
    // Loaded while the section is read, but only the path is kept, and change_visrep gets that
    // path later. A model that fails to load still gets its range.
    visual_rep* v = load_new_visual_rep(range->visrep, 0);
    if (v && v->get_kind() == VISREP_PMESH)
      static_cast<vr_pmesh*>(v)->shrink_memory_footprint();
    ranges.push_back(std::move(range));
  }
}

entity* morphable_item::make_instance(const entity_id& new_id, unsigned int new_flags) const
{
  auto* copy = new morphable_item(new_id, ITEM, new_flags);
  copy->copy_instance_data(*this);
  return copy;
}

void morphable_item::copy_instance_data(const morphable_item& source)
{
  item::copy_instance_data(source);
  set_visible(true);
  // Cleared first so that the copies replace existing ranges; each range is cloned because every
  // item owns its own.
  dump_ranges();
  for (const std::unique_ptr<morph_range>& r : source.ranges)
    ranges.push_back(std::make_unique<morph_range>(*r));
  shown_count = -1;
}

void morphable_item::frame_advance(float t)
{
  item::frame_advance(t);
  if (get_count() != shown_count)
    set_range_visrep(get_count());
}

// Ignores its argument and reads the count afresh. Going from 4 to 5 within one range keeps the
// model, and so does a count that no range holds. Where ranges overlap, the first that holds the
// new count but not the old one wins.
void morphable_item::set_range_visrep(int)
{
  const int32_t c = get_count();
  for (const std::unique_ptr<morph_range>& r : ranges)
    if (r->contains(c) && !r->contains(shown_count))
    {
      change_visrep(r->visrep);
      set_flag(EFLAG_HAS_VISUAL, true);
      break;
    }
  shown_count = c;
}

void morphable_item::dump_ranges() { ranges.clear(); }
