// Hand-held items: construction, copies, and the model on the owner drawn or holstered.

#include "entity/item.h"

#include "entity/brain_hooks.h"
#include "core/error.h"
#include "core/script_handle.h"
#include "entity/visual_item.h"
#include "geometry/terrain.h"
#include "entity/running_world.h"

#include <utility>

namespace
{
// An entity without render settings counts as opaque white, so a holder that has none gives its
// weapon full alpha, 255.
color32 model_color_of(const entity& e)
{
  const entity::render_settings* r = e.get_render_settings();
  return r ? r->color : color32{255, 255, 255, 255};
}

// Without a terrain there are no regions to find, and the model keeps the one it had.
void recompute_model_region(entity& e)
{
  if (terrain* t = running_world::get_the_terrain())
    e.compute_sector(*t, false);
}
} // namespace

handheld_item::handheld_item(const entity_id& id, unsigned int flags) : handheld_item(id, ITEM, flags) {}

handheld_item::handheld_item(const entity_id& id, entity_flavor_t flavor, unsigned int flags) : item(id, flavor, flags)
{
  // The hints have their own routine because init_defaults leaves them alone: calling it again
  // later resets the model, limbs and flags but keeps range and ai_flags.
  set_hint_defaults();
  handheld_item::init_defaults();
}

handheld_item::handheld_item(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags)
    : item(f, id, flavor, flags)
{
  set_hint_defaults();
  handheld_item::init_defaults();
}

void handheld_item::set_hint_defaults()
{
  min_range = 0.0f;
  max_range = 30.0f;
  if (min_range > max_range)
    std::swap(min_range, max_range);
  ai_flags = AI_PISTOL | AI_MID_RANGE;
}

void handheld_item::init_defaults()
{
  visual = 0;
  owner = 0;
  // This is a snapshot of the name at this moment; a later change of name does not reach item_id,
  // which then needs set_item_id.
  item_id = name;
  weapon_flags = 0;
  drawn_limb = stringx("BIP01 R HAND");
  holster_limb = stringx();
  drawn_po = po_identity_matrix;
  holster_po = po_identity_matrix;
  shown = false;
}

entity* handheld_item::make_instance(const entity_id& new_id, unsigned int new_flags) const
{
  auto* copy = new handheld_item(new_id, ITEM, new_flags);
  copy->copy_instance_data(*this);
  return copy;
}

// Owner, model handle and shown are left out: the copy starts with no holder and makes a model of
// its own once it has one.
void handheld_item::copy_instance_data(const handheld_item& source)
{
  item::copy_instance_data(source);
  weapon_flags = source.weapon_flags;
  drawn_limb = source.drawn_limb;
  holster_limb = source.holster_limb;
  drawn_po = source.drawn_po;
  holster_po = source.holster_po;
  min_range = source.min_range;
  max_range = source.max_range;
  ai_flags = source.ai_flags;
  item_id = source.item_id;
}

visual_item* handheld_item::get_visual_item() const { return script_handles::find_as<visual_item>(visual); }

entity* handheld_item::get_owner() const { return script_handles::find_as<entity>(owner); }

void handheld_item::set_owner(entity* e) { owner = script_handles::of(e); }

void handheld_item::create_visual_item()
{
  // Callers may ask for the model as often as they like: an existing one is kept. They must still
  // test the handle afterwards, since without a holder or a world none is made.
  entity* holder = get_owner();
  if (get_visual_item() || !holder || !running_world::exists())
    return;
  auto* model = new visual_item(entity_id::make_unique_id(), visual_item_flags);
  model->copy_visrep(this);
  po at = po_identity_matrix;
  at.set_position(holder->get_abs_position());
  model->set_rel_po(at);
  model->dirty_family(false);
  model->po_changed();
  running_world::add_dynamic_instanced_entity(model);
  model->set_owner(holder);
  visual = script_handles::of(model);
}

void handheld_item::set_model_shown(bool on)
{
  create_visual_item();
  if (visual_item* model = get_visual_item())
    model->set_visible(on);
  // The wish is recorded even when no model could be made, so a model that set_visibility makes
  // later still follows it.
  shown = on;
}

void handheld_item::place_model(const stringx& limb, const po& offset, bool show)
{
  create_visual_item();
  visual_item* model = get_visual_item();
  entity* holder = get_owner();
  if (!model || !holder)
    return;
  // A limb name is passed on for a character only; any other holder gets an empty one.
  const bool character = holder->get_flavor() == CONGLOMERATE;
  model->set_placement(holder, character ? limb : stringx(), offset, true);
  // Without show only the placement changes; the model's visibility and the shown mark stay as
  // they were.
  if (!show)
    return;
  // Only a character shows the model it holds.
  model->set_visible(character);
  if (character)
    recompute_model_region(*model);
  shown = character;
}

void handheld_item::draw(bool show)
{
  // The missing limb is only warned about. The model is still placed, with the empty limb name,
  // and the item counts as drawn even if place_model found no model or holder.
  entity* holder = get_owner();
  if (!drawn_limb.length() && holder && holder->get_flavor() == CONGLOMERATE)
    warning("HandHeld item %s needs a drawn_limb in the orientation chunk for character '%s'!", name.c_str(),
            holder->get_name().c_str());
  place_model(drawn_limb, drawn_po, show);
  weapon_flags |= DRAWN;
}

void handheld_item::holster(bool show)
{
  // With no limb to hang from, the model is hidden whatever show says, and its last placement is
  // left as it was.
  if (!holster_limb.length())
    set_model_shown(false);
  else
    place_model(holster_limb, holster_po, show);
  weapon_flags &= ~DRAWN;
}

void handheld_item::hide() { set_model_shown(false); }

void handheld_item::show() { set_model_shown(true); }

void handheld_item::set_visibility(bool v)
{
  create_visual_item();
  // v masks the shown mark without changing it, so hiding and then unhiding a holder brings back
  // only a weapon that was shown before. With shown false, v true still leaves the model hidden.
  if (visual_item* model = get_visual_item())
    model->set_visible(v && shown);
}

void handheld_item::detach()
{
  create_visual_item();
  if (visual_item* model = get_visual_item())
  {
    model->link_ifc()->clear_parent();
    model->set_visible(false);
  }
}

vector3d handheld_item::get_vis_facing() const
{
  if (const visual_item* model = get_visual_item())
    return model->get_abs_po().get_facing();
  if (const entity* holder = get_owner())
    return holder->get_abs_po().get_facing();
  return get_abs_po().get_facing();
}

void handheld_item::frame_advance(float t)
{
  item::frame_advance(t);
  visual_item* model = get_visual_item();
  entity* holder = get_owner();
  if (!model || !holder)
    return;
  const ai_interface* ai = holder->ai_ifc();
  // A holder without an AI has its model's region found every frame; one with an AI only in frames
  // when holds_token answers true for it.
  if (!ai || g_brain_hooks.holds_token(ai))
    recompute_model_region(*model);
  const bool visible = holder->is_visible() && shown;
  if (model->is_visible() != visible)
    model->set_visible(visible);
  // The weapon fades with its holder.
  color32 c = model_color_of(*model);
  // Only alpha comes from the holder; the model keeps its own red, green and blue.
  c.a = model_color_of(*holder).a;
  model->set_render_color(c);
}
