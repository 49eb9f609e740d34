/*
 * Tests how a held item reads its placement and AI sections, copies its settings and hangs its
 * model on an owner. The section tests write a small text file, consume its label and pass the
 * open file to the matching reader. The model tests write the entity files they need before
 * loading the scene, give the item an owner and then call draw, which makes the model and parents
 * it. Alpha and light taken from the owner are checked after a frame has run.
 */
#include "item_level.h"

#include "core/chunk_file.h"
#include "entity/bone.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "entity/item.h"
#include "entity/visual_item.h"
#include "support/world_fixture.h"
#include "tools/conglomerate_writer.h"
#include "level/entity_maker.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool near_po(const po& a, const po& b)
{
  // The three rotation rows and the position in row 3 are compared value by value. The tolerance
  // absorbs rounding: the cosine of 90 degrees in float is about -4e-8, not 0.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c)
      if (std::fabs(a.m[r][c] - b.m[r][c]) > 1e-5f)
        return false;
  return true;
}

// Reads the section of the text (its label first) into the item.
std::string read_section(const disc_fixture& disc, handheld_item& it, const std::string& text)
{
  // Each call writes over the same file, so the reader of the call before must have let go of it;
  // the local chunk_file does so when it goes out of scope.
  disc.write("items\\sword.enx", text);
  chunk_file f;
  f.open(stringx("items\\sword.enx"), chunk_file::text_only | 1);
  EXPECT_NE(f.get_mode(), 0);
  return reports_of([&] {
    // The label is consumed here, so both readers start at the first keyword after it. Text with a
    // label other than orientation: goes to the AI reader.
    const stringx label = next_word(f);
    if (label == "orientation:")
      it.read_orientation_chunk(f);
    else
      it.read_ai_info_chunk(f);
  });
}

// A hero that is a character: the members "HAND" beside the body and "BACK" behind it.
class held_items : public item_level
{
protected:
  // Call this before load, which builds the hero from the file. Row 3 of a node's placement is its
  // position: the hand lies 0.5 along x, the back 0.3 towards negative z.
  void write_character_hero()
  {
    node_source hand{"Hand"};
    hand.has_po = true;
    hand.po[3] = {0.5f, 0.0f, 0.0f};
    node_source back{"Back"};
    back.has_po = true;
    back.po[3] = {0.0f, 0.0f, -0.3f};
    disc.write("characters\\walker\\walker.ent", write_conglomerate_file("walker", "conglom", "", {hand, back}));
  }
  // A held item of the world, given to the owner as one of his items and kept active, as
  // the AI's weapon block does.
  handheld_item* give_weapon(entity* owner, const char* id = "SWORD")
  {
    // The item joins the world before the owner gets it, and the tests do not delete the plain
    // pointer. Adding it to the owner's items also sets the item's owner, so set_owner is not
    // called.
    auto* w = new handheld_item(entity_id(id), ITEM, EFLAG_VISIBLE);
    w->name = id;
    w->usage_type = item::GUN;
    world->add_item(w);
    owner->add_item(w);
    world->guarantee_active(w);
    return w;
  }
  static entity* parent_of(const entity* e)
  {
    // An entity without a link interface has no parent to ask, so the answer is null, the same as
    // for a detached model.
    return e->link_ifc() ? static_cast<entity*>(e->link_ifc()->get_parent()) : nullptr;
  }
};

po quarter_turn_y()
{
  // 90 times 0.017453292 gives about 1.5708 radians, the unit set_rotate_y takes.
  po p;
  p.set_rotate_y(90.0f * 0.017453292f);
  return p;
}
} // namespace

TEST_F(held_items, take_defaults_that_a_copy_keeps_except_owner_model_and_showing)
{
  // This item joins no world and no owner, so the values checked are those its constructor leaves.
  handheld_item knife(entity_id("KNIFE"), 0);
  EXPECT_EQ(knife.get_flavor(), ITEM);
  EXPECT_EQ(knife.drawn_limb, stringx("BIP01 R HAND"));
  EXPECT_EQ(knife.holster_limb, stringx());
  EXPECT_EQ(knife.min_range, 0.0f);
  EXPECT_EQ(knife.max_range, 30.0f);
  EXPECT_EQ(knife.ai_flags, 0x84u);
  EXPECT_EQ(knife.get_weapon_flags(), 0u);
  EXPECT_FALSE(knife.is_shown());
  EXPECT_TRUE(knife.fire_sound_enabled());

  ASSERT_EQ(load(""), "");
  handheld_item* sword = give_weapon(hero());
  EXPECT_EQ(sword->get_owner(), hero()) << "the carrier becomes the owner";
  // These values differ from the defaults, for instance ranges of 2 and 9 instead of 0 and 30, so
  // a freshly constructed item could not pass for a copy.
  sword->drawn_limb = "GRIP";
  sword->holster_limb = "HIP";
  sword->drawn_po = quarter_turn_y();
  sword->min_range = 2.0f;
  sword->max_range = 9.0f;
  sword->ai_flags = handheld_item::AI_RIFLE | handheld_item::AI_FAR_RANGE;
  sword->set_item_id("BLADE");
  sword->set_handheld_flag(handheld_item::FIRE_SOUND_OFF | handheld_item::RADIO_DETONATOR, true);
  sword->show();
  // The copy is not added to the world, so the unique_ptr owns it. The type check has to pass
  // before the cast that follows.
  std::unique_ptr<entity> made(sword->make_instance(entity_id("SWORD_COPY"), 0));
  ASSERT_TRUE(made && made->is_a_handheld_item());
  const auto* copy = static_cast<const handheld_item*>(made.get());
  EXPECT_EQ(copy->drawn_limb, stringx("GRIP"));
  EXPECT_EQ(copy->holster_limb, stringx("HIP"));
  EXPECT_TRUE(near_po(copy->drawn_po, quarter_turn_y()));
  EXPECT_EQ(copy->min_range, 2.0f);
  EXPECT_EQ(copy->max_range, 9.0f);
  EXPECT_EQ(copy->ai_flags, sword->ai_flags);
  EXPECT_EQ(copy->get_item_id(), stringx("BLADE"));
  EXPECT_FALSE(copy->fire_sound_enabled());
  EXPECT_TRUE(copy->is_a_radio_detonator());
  EXPECT_EQ(copy->usage_type, item::GUN);
  // The original has an owner and has been shown, so the copy must start unowned and hidden
  // instead of inheriting that state.
  EXPECT_EQ(copy->get_owner(), nullptr);
  EXPECT_EQ(copy->get_visual_item(), nullptr);
  EXPECT_FALSE(copy->is_shown());
}

TEST_F(held_items, an_orientation_section_rebuilds_both_placements_from_what_it_gives)
{
  handheld_item sword(entity_id("SWORD"), 0);
  // A leftover position shows whether the reader starts afresh: the section has no holster word,
  // yet (1, 2, 3) must be gone afterwards.
  sword.holster_po.set_position({1.0f, 2.0f, 3.0f});
  EXPECT_EQ(read_section(disc, sword, "orientation:\ndrawn_rotation 0 90 0\nchunkend\n"), "");
  EXPECT_TRUE(near_po(sword.drawn_po, quarter_turn_y()));
  EXPECT_TRUE(near_po(sword.holster_po, po_identity_matrix)) << "the holster placement is reset too";

  // No drawn rotation is given this time, so the quarter turn read before must not survive. The
  // offset stands ahead of the scale but is not multiplied by it: it stays (1, 2, 3) and does not
  // become (2, 4, 6).
  EXPECT_EQ(read_section(disc, sword,
                         "orientation:\nrender_axis\ndrawn_limb GRIP\ndrawn_offset 1 2 3\ndrawn_scale 2\n"
                         "holster_limb HIP\nholster_offset 0 0 -1\nholster_rotation 90 0 0\nholster_scale 0.5\n"
                         "chunkend\n"),
            "");
  EXPECT_EQ(sword.drawn_limb, stringx("GRIP"));
  EXPECT_EQ(sword.holster_limb, stringx("HIP"));
  po drawn;
  drawn.scale3x3(2.0f);
  drawn.set_position({1.0f, 2.0f, 3.0f});
  EXPECT_TRUE(near_po(sword.drawn_po, drawn));
  // The position is set last, so the scale of 0.5 acts on the rotation part and leaves the offset
  // at -1 along z.
  po holster;
  holster.set_rotate_x(90.0f * 0.017453292f);
  holster.scale3x3(0.5f);
  holster.set_position({0.0f, 0.0f, -1.0f});
  EXPECT_TRUE(near_po(sword.holster_po, holster));

  // NONE stands for no limb and clears the HIP read before.
  const std::string out = read_section(disc, sword, "orientation:\nholster_limb NONE\ngrip\nchunkend\n");
  EXPECT_EQ(sword.holster_limb, stringx());
  EXPECT_TRUE(contains(out, "sword.enx: unknown keyword 'grip' in orientation section")) << out;
}

TEST_F(held_items, an_orientation_beyond_the_limb_s_reach_is_reported_and_taken_as_none)
{
  // Each row spoils one value: an offset far out on one axis, or a scale that is zero, negative or
  // huge.
  const char* placements[] = {"drawn_offset -99999999 0 0.2", "holster_offset 0 1e9 0", "drawn_scale 0",
                              "holster_scale -2", "drawn_scale 1e30"};
  for (const char* placement : placements)
  {
    handheld_item sword(entity_id("SWORD"), 0);
    const std::string out =
        read_section(disc, sword, std::string("orientation:\ndrawn_rotation 0 90 0\n") + placement + "\nchunkend\n");
    EXPECT_TRUE(contains(out, "sword.enx: an offset or scale of the orientation section lies beyond the limb's reach"))
        << placement << ": " << out;
    // The two bad offsets lie on the drawn x and the holster y, so either one surviving would
    // break the bound of 100. The scale rows rest on the report.
    EXPECT_TRUE(std::fabs(sword.drawn_po.get_position().x) <= 100.0f && std::fabs(sword.holster_po.get_position().y) <= 100.0f)
        << placement;
  }
}

TEST_F(held_items, ai_info_words_of_any_case_set_one_class_one_band_and_options)
{
  struct row
  {
    const char* words;
    uint32_t flags;
    float min, max;
  };
  using h = handheld_item;
  // Words act in the order read. A class or band replaces the one before it, so "rifle shotgun"
  // ends as shotgun alone, while options add up until their opposites clear them. What a row does
  // not name stays at pistol, mid range, 0 and 30.
  const row rows[] = {
      {"RIFLE Min_Range 5", h::AI_RIFLE | h::AI_MID_RANGE, 5.0f, 30.0f},
      {"rifle shotgun", h::AI_SHOTGUN | h::AI_MID_RANGE, 0.0f, 30.0f},
      {"launcher hand_grenade", h::AI_HAND_GRENADE | h::AI_MID_RANGE, 0.0f, 30.0f},
      {"close_range", h::AI_PISTOL | h::AI_CLOSE_RANGE, 0.0f, 30.0f},
      {"short_range far_range", h::AI_PISTOL | h::AI_FAR_RANGE, 0.0f, 30.0f},
      {"long_range near_range", h::AI_PISTOL | h::AI_CLOSE_RANGE, 0.0f, 30.0f},
      {"far_range medium_range", h::AI_PISTOL | h::AI_MID_RANGE, 0.0f, 30.0f},
      {"dual single", h::AI_PISTOL | h::AI_MID_RANGE, 0.0f, 30.0f},
      {"dual automatic pump_action force_aim force_no_aim",
       h::AI_PISTOL | h::AI_MID_RANGE | h::AI_DUAL | h::AI_AUTOMATIC | h::AI_PUMP_ACTION | h::AI_FORCE_AIM |
           h::AI_FORCE_NO_AIM,
       0.0f, 30.0f},
      {"dual automatic pump_action force_aim force_no_aim non_automatic non_pump_action un_force_aim un_force_no_aim",
       h::AI_PISTOL | h::AI_MID_RANGE | h::AI_DUAL, 0.0f, 30.0f},
      // The pair is not put in order.
      {"min_range 40 MAX_RANGE 10", h::AI_PISTOL | h::AI_MID_RANGE, 40.0f, 10.0f},
  };
  for (const row& r : rows)
  {
    // A new item for each row keeps the flags and ranges of one row out of the next.
    handheld_item sword(entity_id("SWORD"), 0);
    EXPECT_EQ(read_section(disc, sword, std::string("ai_info:\n") + r.words + "\nchunkend\n"), "") << r.words;
    EXPECT_EQ(sword.ai_flags, r.flags) << r.words;
    EXPECT_EQ(sword.min_range, r.min) << r.words;
    EXPECT_EQ(sword.max_range, r.max) << r.words;
  }
  handheld_item sword(entity_id("SWORD"), 0);
  // The report gives the word in lower case although the text has Sniper. Reading goes on after
  // it, so rifle still takes effect.
  const std::string out = read_section(disc, sword, "ai_info:\nSniper\nrifle\nchunkend\n");
  EXPECT_TRUE(contains(out, "sword.enx: unknown keyword 'sniper' in ai_info section")) << out;
  EXPECT_EQ(sword.ai_flags, h::AI_RIFLE | h::AI_MID_RANGE);
}

TEST_F(held_items, a_character_holds_the_model_at_the_limb_drawn_or_holstered)
{
  write_character_hero();
  ASSERT_EQ(load(""), "");
  ASSERT_EQ(hero()->get_flavor(), CONGLOMERATE);
  // The cast relies on the flavor check just before it.
  auto* body = static_cast<conglomerate*>(hero());
  handheld_item* sword = give_weapon(hero());
  sword->drawn_limb = "HAND";
  sword->drawn_po.set_position({0.0f, 0.1f, 0.0f});
  sword->holster_limb = "BACK";

  // The first draw makes the model and hangs it on the drawn limb, with drawn_po as its placement
  // relative to that limb.
  sword->draw(true);
  visual_item* model = sword->get_visual_item();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->get_owner(), hero());
  EXPECT_EQ(parent_of(model), body->get_member(stringx("HAND")));
  EXPECT_TRUE(near_po(model->get_rel_po(), sword->drawn_po));
  EXPECT_TRUE(model->is_visible());
  EXPECT_TRUE(sword->is_shown());
  EXPECT_TRUE(sword->is_drawn());
  frames(1);
  const vector3d hand = body->get_member(stringx("HAND"))->get_abs_position();
  // The hand is not turned, so the drawn offset of 0.1 along y ends up as 0.1 above the hand in
  // world space.
  EXPECT_NEAR(model->get_abs_position().y, hand.y + 0.1f, 1e-4f);

  sword->holster(true);
  EXPECT_EQ(sword->get_visual_item(), model) << "one model for the item's life";
  EXPECT_EQ(parent_of(model), body->get_member(stringx("BACK")));
  EXPECT_FALSE(sword->is_drawn());
  EXPECT_TRUE(model->is_visible());

  // No holster limb: holstering hides the model.
  sword->holster_limb = stringx();
  sword->holster(true);
  EXPECT_FALSE(model->is_visible());
  EXPECT_FALSE(sword->is_shown());

  // A limb the character lacks, or none, hangs the model on the character itself.
  sword->drawn_limb = "TAIL";
  sword->draw(true);
  EXPECT_EQ(parent_of(model), hero());
  sword->drawn_limb = stringx();
  // An empty limb is reported with the item's and the character's names, but the draw still
  // completes.
  std::string out = reports_of([&] { sword->draw(true); });
  EXPECT_TRUE(contains(out, "HandHeld item SWORD needs a drawn_limb in the orientation chunk for character 'HERO'!"))
      << out;
  EXPECT_EQ(parent_of(model), hero());

  // Both pairs of calls reach the model at once; no frame runs between a call and its check.
  sword->hide();
  EXPECT_FALSE(model->is_visible());
  sword->show();
  EXPECT_TRUE(model->is_visible());
  sword->set_visibility(false);
  EXPECT_FALSE(model->is_visible());
  sword->set_visibility(true);
  EXPECT_TRUE(model->is_visible());
  sword->detach();
  EXPECT_EQ(parent_of(model), nullptr);
  EXPECT_FALSE(model->is_visible());
  EXPECT_TRUE(sword->is_shown()) << "detaching leaves the showing alone";
}

TEST_F(held_items, an_owner_that_is_no_character_hides_the_model_it_holds)
{
  ASSERT_EQ(load(""), "");
  ASSERT_NE(hero()->get_flavor(), CONGLOMERATE);
  handheld_item* sword = give_weapon(hero());
  // Drawn and shown are separate states. The model is made and hung on the hero and the item
  // counts as drawn, yet it ends up not shown because the hero is no conglomerate.
  sword->draw(true);
  visual_item* model = sword->get_visual_item();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(parent_of(model), hero());
  EXPECT_FALSE(model->is_visible());
  EXPECT_FALSE(sword->is_shown());
  EXPECT_TRUE(sword->is_drawn());
  // Placed without showing, the model is left visible and the frame settles it.
  sword->show();
  sword->draw(false);
  EXPECT_TRUE(model->is_visible());
  EXPECT_NEAR((sword->get_vis_facing() - hero()->get_abs_po().get_facing()).length(), 0.0f, 1e-5f);
}

TEST_F(held_items, the_model_follows_its_owners_visibility_and_alpha_and_light)
{
  write_character_hero();
  ASSERT_EQ(load(""), "");
  handheld_item* sword = give_weapon(hero());
  sword->drawn_limb = "HAND";
  sword->draw(true);
  visual_item* model = sword->get_visual_item();
  ASSERT_NE(model, nullptr);
  // The alphas tell the cases apart: the model's own would give 200, a product of the two about
  // 100, the owner's alone 128. Red, green and blue stay the model's.
  model->set_render_color(color32(10, 20, 30, 200));
  hero()->set_render_color(color32(255, 255, 255, 128));
  frames(1);
  ASSERT_NE(model->get_render_settings(), nullptr);
  const color32 c = model->get_render_settings()->color;
  EXPECT_EQ(c.r, 10);
  EXPECT_EQ(c.g, 20);
  EXPECT_EQ(c.b, 30);
  EXPECT_EQ(c.a, 128) << "the owner's alpha, whatever the model's own";
  EXPECT_TRUE(model->is_visible());
  EXPECT_EQ(model->get_light_set(), hero()->get_light_set());

  // At the next frame the hidden owner takes the model's visibility and light set away. Making the
  // hero visible brings the model back without another draw or show.
  hero()->set_visible(false);
  frames(1);
  EXPECT_FALSE(model->is_visible());
  EXPECT_EQ(model->get_light_set(), nullptr);
  hero()->set_visible(true);
  frames(1);
  EXPECT_TRUE(model->is_visible());
  sword->hide();
  frames(1);
  EXPECT_FALSE(model->is_visible()) << "shown only while the item shows it";
}

// The item keeps its owner and model by handle: an owner that leaves the world is forgotten.
TEST_F(held_items, an_owner_that_leaves_the_world_is_forgotten)
{
  disc.write("levels\\guard.ent", "NEWENT\nnode guard\nentity\nchunkend\n");
  ASSERT_EQ(load("entity GUARD levels\\guard pos 2 1 2 chunkend\n"), "");
  entity* guard = world->get_entity(stringx("GUARD"));
  ASSERT_NE(guard, nullptr);
  // The owner is set directly and the item is not put among the guard's items, so it outlives the
  // guard.
  auto* sword = new handheld_item(entity_id("SWORD"), ITEM, EFLAG_VISIBLE);
  world->add_item(sword);
  sword->set_owner(guard);
  sword->draw(true);
  visual_item* model = sword->get_visual_item();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->get_owner(), guard);
  // The owner and the light set are checked before a frame runs, so destroying the guard must
  // clear them at once.
  g_entity_maker->destroy_entity(guard);
  EXPECT_EQ(sword->get_owner(), nullptr);
  EXPECT_EQ(model->get_owner(), nullptr);
  EXPECT_EQ(model->get_light_set(), nullptr);
  frames(2);
  // The facing falls back in steps: with the owner gone it comes from the model, and once the
  // model is destroyed too, from the item itself.
  EXPECT_NEAR((sword->get_vis_facing() - model->get_abs_po().get_facing()).length(), 0.0f, 1e-5f);
  g_entity_maker->destroy_entity(model);
  EXPECT_EQ(sword->get_visual_item(), nullptr);
  EXPECT_NEAR((sword->get_vis_facing() - sword->get_abs_po().get_facing()).length(), 0.0f, 1e-5f);
}
