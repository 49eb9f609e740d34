/*
 * Puts an entity under a widget's control and feeds it the widget's layout, time and tint. Changes
 * of angle or axis go through update_rot into rotation_matrix, and update_entity_po combines that
 * matrix with the widget's own placement before handing it to the entity. Animation trees reach
 * the anims list through the owner calls and are advanced from frame_advance, which runs only
 * while the widget is shown. Rendering walks the entity and its members, with a separate path for
 * the logo mesh, whose texture and angle are shared by all widgets.
 */
#include "ui/entity_widget.h"

#include "visual/geometry_manager.h"
#include "core/filespec.h"
#include "entity/anim/anim.h"
#include "entity/anim/entity_anim.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_quad.h"
#include "platform/gfx/vrx_render.h"
#include "platform/gfx/vrx_texture.h"
#include "ui/ui_hooks.h"
#include "level/entity_maker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
constexpr float logo_full_turn = 2.0f * std::numbers::pi_v<float>;

// The hero logo: drawn into its own texture and shown as a spinning quad.
vrxTexture* vessik_tex = nullptr;
// Advanced when a logo is drawn, not in frame_advance, so it stands still while none is rendered.
float vessik_rot = 0.0f;
// Radians per unit of frame time: a full turn takes 6.283 / 0.8, about 7.85 units.
constexpr float vessik_speed = 0.8f;
constexpr vector3d vessik_pos{0.0f, 1.0f, 0.0f};
constexpr vector3d vessik_rot_axis{0.0f, 0.0f, 1.0f};
constexpr float vessik_x_scale = 1.3f;
constexpr float vessik_y_scale = 0.65f;
// Fractions of the screen: at 640 by 480 the quad is 217.6 by 192 pixels.
constexpr float vessik_w = 0.34f;
constexpr float vessik_h = 0.4f;
constexpr float vessik_z = 500.0f;
constexpr float vessik_alpha = 0.8f;
constexpr char vessik_mesh_name[] = "vessiklogo000";
constexpr int vessik_tex_size = 256;
// Entity creation flags of an interface entity.
constexpr unsigned widget_entity_status = 0x81;

// The entity maker makes (and destroys) entities for the widget, not the world, while it
// is the maker's context; the context is cleared on every way out.
class widget_entity_context
{
public:
  explicit widget_entity_context(widget* w)
  {
    if (g_entity_maker)
      g_entity_maker->set_owner_widget(w);
  }
  // Clears the owner rather than putting back an earlier one, so contexts must not be nested.
  ~widget_entity_context()
  {
    if (g_entity_maker)
      g_entity_maker->set_owner_widget(nullptr);
  }
  widget_entity_context(const widget_entity_context&) = delete;
  widget_entity_context& operator=(const widget_entity_context&) = delete;
};

// The entity and its conglomerate members, all the way down.
void set_anim_owner_recursive(entity* e, anim_list_owner* owner)
{
  e->set_anim_owner(owner);
  if (e->is_a_conglomerate())
    for (entity* m : static_cast<conglomerate*>(e)->get_members())
      set_anim_owner_recursive(m, owner);
}

// Both the widget's placement and the reset to identity go through here, so each move also marks
// the family dirty and notifies the entity.
void place_entity(entity* e, const matrix4x4& m)
{
  po p;
  static_cast<matrix4x4&>(p) = m;
  e->set_rel_po(p);
  e->dirty_family(true);
  e->po_changed();
}

// Expects 0 to 1 and drops the fraction: 0.5 gives 127, 1.0 gives 255.
std::uint8_t colour_byte(float channel) { return static_cast<std::uint8_t>(static_cast<int>(channel * 255.0f)); }

// Without the hook the time is 0 and the logo keeps its angle.
float last_frame_time() { return g_ui_hooks.frame_time ? g_ui_hooks.frame_time() : 0.0f; }
} // namespace

void frame_advance_entity(entity* e, float t)
{
  if (!e)
    return;
  const float d = t * e->get_time_dilation();
  e->frame_advance(d);
  e->advance_age(d);
  if (!e->is_a_conglomerate())
    return;
  // A member's frame may change the list.
  const std::vector<entity*> members = static_cast<conglomerate*>(e)->get_members();
  // Members get the undilated t, so dilations do not multiply down the tree: with t 0.1, an entity
  // at 0.5 advances 0.05 and its member at 2.0 advances 0.2.
  for (entity* m : members)
    frame_advance_entity(m, t);
}

entity_widget::entity_widget(const char* name, widget* parent, short x, short y, const char* file)
    : widget(name, parent, x, y)
{
  if (!file || !*file)
    return;
  const filespec parts{stringx(file)};
  stringx base = parts.name;
  // Only the name is put in upper case; the path keeps the case it was given.
  base.to_upper();
  if (g_entity_maker) {
    const widget_entity_context context(this);
    shown = g_entity_maker->create_entity_or_subclass(parts.path + base, entity_id::make_unique_id(),
                                                      po_identity_matrix, parts.path, widget_entity_status, nullptr);
  }
  if (!shown)
    return;
  set_anim_owner_recursive(shown, this);
  reset_entity_po();
  // Starts with a quarter turn about x and a half turn about y. This also replaces the identity
  // placement set just before with the widget's own.
  set_rotation(std::numbers::pi_v<float> / 2.0f, std::numbers::pi_v<float>, 0.0f);
}

entity_widget::~entity_widget()
{
  anims.clear();
  if (shown) {
    // The owner is taken off before the entity goes, so its destruction cannot call back into this
    // widget through it.
    set_anim_owner_recursive(shown, nullptr);
    const widget_entity_context context(this);
    if (g_entity_maker)
      g_entity_maker->destroy_entity(shown);
    else
      delete shown;
  }
}

void entity_widget::add_anim(entity_anim_tree* tree)
{
  if (!tree || std::find(anims.begin(), anims.end(), tree) != anims.end())
    return;
  // Reusing a hole keeps the other indexes: adding D to A, null, C gives A, D, C.
  const auto empty = std::find(anims.begin(), anims.end(), nullptr);
  if (empty != anims.end())
    *empty = tree;
  else
    anims.push_back(tree);
}

// The slot is emptied, not erased, because frame_advance may be walking the list by index when a
// tree is killed. It is emptied before clear_anim, so a nested call for the same tree finds
// nothing to do.
void entity_widget::kill_anim(entity_anim_tree* tree)
{
  const auto at = tree ? std::find(anims.begin(), anims.end(), tree) : anims.end();
  if (at == anims.end())
    return;
  *at = nullptr;
  if (entity* root = tree->get_root())
    root->clear_anim(tree);
}

void entity_widget::set_rotation(float x, float y, float z)
{
  angle_x = x;
  angle_y = y;
  angle_z = z;
  update_rot();
}

// Lasts only until the next update_rot, which set_rotation and show both trigger.
void entity_widget::override_rot(const matrix4x4& m)
{
  rotation_matrix = m;
  update_entity_po();
}

void entity_widget::rotate_to(float delay, float duration, float angle, const vector3d& new_axis)
{
  // Stored before the base call, so a rotation update made from there already turns about the new
  // axis.
  axis = new_axis;
  widget::rotate_to(delay, duration, angle);
}

float entity_widget::get_width() const { return shown ? shown->get_radius() : 0.0f; }

float entity_widget::get_height() const { return shown ? shown->get_radius() : 0.0f; }

void entity_widget::show()
{
  widget::show();
  update_rot();
}

void entity_widget::set_layer(int new_layer)
{
  widget::set_layer(new_layer);
  // The entity stays at identity until the next position, scale or rotation update places it
  // again.
  reset_entity_po();
}

void entity_widget::update_pos()
{
  widget::update_pos();
  update_entity_po();
}

void entity_widget::update_scale()
{
  widget::update_scale();
  update_entity_po();
}

void entity_widget::update_rot()
{
  widget::update_rot();
  matrix4x4 turn;
  matrix4x4 about_x;
  matrix4x4 about_y;
  matrix4x4 about_z;
  turn.make_rotate(axis, get_rotation());
  about_x.make_rotate({1.0f, 0.0f, 0.0f}, angle_x);
  about_y.make_rotate({0.0f, 1.0f, 0.0f}, angle_y);
  about_z.make_rotate({0.0f, 0.0f, 1.0f}, angle_z);
  // Matrix products depend on their order, so these factors cannot be swapped. At widget rotation
  // 0 the turn is identity and just the three angles count.
  rotation_matrix = turn * about_x * about_y * about_z;
  update_entity_po();
}

// Uses rotation_matrix as it stands, so a move or a change of scale needs no new rotation.
void entity_widget::update_entity_po()
{
  if (!shown)
    return;
  matrix4x4 placed;
  make_widget_matrix(this, rotation_matrix, &placed);
  place_entity(shown, placed);
}

void entity_widget::reset_entity_po()
{
  if (shown)
    place_entity(shown, identity_matrix);
}

void entity_widget::frame_advance(float dt)
{
  // While hidden, the entity, its trees and the base widget all stand still.
  if (!is_shown())
    return;
  frame_advance_entity(shown, dt);
  // Walked by index with the size read anew each time, since a tree's frame may add trees and
  // reallocate the list.
  for (std::size_t i = 0; i < anims.size(); ++i) {
    entity_anim_tree* tree = anims[i];
    if (!tree)
      continue;
    if (!tree->has(ANIM_PAUSED) && !tree->is_finished()) {
      if (tree->has(ANIM_ACTIVE) && tree->has(ANIM_ROOT_MOTION))
        tree->reset_root_position();
      const entity* root = tree->get_root();
      tree->frame_advance(dt * (root ? root->get_time_dilation() : 1.0f), false);
      // Placed again after each tree, so the widget's placement has the last word over any the
      // tree gave the entity.
      update_entity_po();
    }
    // A signal the tree raised may have killed it already.
    if (anims[i] == tree && tree->get_control_a().has(ANIM_AUTOKILL) && tree->is_finished())
      kill_anim(tree);
  }
  widget::frame_advance(dt);
}

void entity_widget::render()
{
  // Written as a negated comparison so that a NaN alpha is also skipped.
  if (!is_shown() || !(get_abs_color(0).a > 0.0f))
    return;
  float at[2] = {0.0f, 0.0f};
  color tint{1.0f, 1.0f, 1.0f, 1.0f};
  transform(at, tint, 0);
  render_entity(shown, tint);
  widget::render();
}

void entity_widget::render_entity(entity* e, const color& c)
{
  if (!e)
    return;
  const vrxMesh* mesh = e->get_mesh();
  // The logo path replaces the normal drawing altogether: the tint is not applied and members are
  // not visited.
  if (mesh && std::strcmp(mesh->Name.c_str(), vessik_mesh_name) == 0) {
    render_vessiklogo(e);
    return;
  }
  e->set_render_color(color32(colour_byte(c.r), colour_byte(c.g), colour_byte(c.b), colour_byte(c.a)));
  // The x scale serves for all three axes.
  const float s = get_abs_scale_x();
  e->set_render_scale({s, s, s});
  e->render(0.0f, 0x40, c.a);
  if (e->is_a_conglomerate())
    for (entity* m : static_cast<conglomerate*>(e)->get_members())
      render_entity(m, c);
}

void entity_widget::render_vessiklogo(entity* e)
{
  // Made at the first draw and kept; after destroy_vessiklogo the next draw makes a new one.
  if (!vessik_tex)
    vessik_tex = vrxCreateTexture(1, vessik_tex_size, vessik_tex_size);
  vrxMesh* mesh = e->get_mesh();
  // Must come before the scene is begun, so that every begin has its end.
  if (!vessik_tex || !mesh)
    return;
  vrxListBeginScene();
  vrxSetClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  vrxSetClearFlags(3);
  vrxSetRenderTarget(vessik_tex, false);
  vrxSetViewport(0.0f, 0.0f, vessik_tex_size - 1, vessik_tex_size - 1);
  vrxSetOrthoMatrix(vessik_tex_size / 2, vessik_tex_size / 2, 0.2f, 1000.0f, 0.0f, 1.0f);
  matrix4x4 view;
  geometry_manager::set_look_at(&view, {0.0f, 0.0f, 0.0f}, vessik_pos, {0.0f, 1.0f, 0.0f});
  vrxSetWorldToViewMatrix(view.m);

  // Wrapped to stay below a full turn: 6.2 plus 0.8 * 0.5 is 6.6, which becomes about 0.317.
  vessik_rot = std::fmod(vessik_rot + vessik_speed * last_frame_time(), logo_full_turn);
  // fmod keeps the sign of its input, so a negative frame time can leave a negative angle; -0.1
  // becomes about 6.18.
  if (vessik_rot < 0.0f)
    vessik_rot += logo_full_turn;
  po upright;
  upright.set_rot({1.0f, 0.0f, 0.0f}, -std::numbers::pi_v<float> / 2.0f);
  po spin;
  spin.set_rot(vessik_rot_axis, vessik_rot);
  po placed = upright * spin;
  // Set after the product, so the rotations do not turn the position.
  placed.set_position(vessik_pos);
  // A mesh without a usable radius is drawn at its own size.
  const float r = mesh->SphereRadius > 0.0f ? mesh->SphereRadius : 1.0f;
  vrxRenderParams params;
  params.Flags = vrxRenderScale;
  // Dividing by the radius makes the drawn size independent of the mesh's: radius 2 gives scales
  // 0.65, 0.325 and 0.5.
  params.Scale[0] = vessik_x_scale / r;
  params.Scale[1] = vessik_y_scale / r;
  params.Scale[2] = 1.0f / r;
  params.Scale[3] = 1.0f;
  vrxListAddMesh(mesh, placed.m, &params);
  vrxListEndScene();

  vrxQuad q;
  vrxInitQuad(&q);
  // The low byte is the alpha: 255 * 0.8 is 204, giving 0xFFFFFFCC.
  vrxSetQuadColor(&q, 0xFFFFFF00u | static_cast<std::uint32_t>(255.0f * vessik_alpha));
  vrxSetQuadTex(&q, vessik_tex);
  const auto sw = static_cast<float>(vrxGetScreenWidth());
  const auto sh = static_cast<float>(vrxGetScreenHeight());
  // The widget's position is the quad's centre as a screen fraction: x 0.5 on a 640 wide screen
  // spans 211.2 to 428.8.
  vrxSetQuadRect(&q, (get_x() - 0.5f * vessik_w) * sw, (get_y() - 0.5f * vessik_h) * sh,
                 (get_x() + 0.5f * vessik_w) * sw, (get_y() + 0.5f * vessik_h) * sh);
  vrxSetQuadZ(&q, vessik_z);
  vrxListAddQuad(&q);
}

void entity_widget::destroy_vessiklogo()
{
  if (!vessik_tex)
    return;
  vrxDestroyTexture(vessik_tex);
  vessik_tex = nullptr;
}

float entity_widget::get_vessik_rot() { return vessik_rot; }

const vrxTexture* entity_widget::get_vessik_tex() { return vessik_tex; }
