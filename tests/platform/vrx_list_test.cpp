#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_quad.h"
#include "platform/gfx/vrx_system.h"
#include "platform/gfx/vrx_texture.h"
#include "support/gfx_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace gx = console::gx;

namespace {

std::vector<int> drawn;

void record(void* data)
{
  drawn.push_back(static_cast<int>(reinterpret_cast<std::intptr_t>(data)));
}

void* tag(int n)
{
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(n));
}

// Queues a 16 x 16 quad at (100, 100) showing the texture.
void add_texture_quad(vrxTexture* texture)
{
  vrxQuad q;
  vrxInitQuad(&q);
  vrxSetQuadTex(&q, texture);
  vrxSetQuadRect(&q, 100, 100, 116, 116);
  vrxSetQuadBlend(&q, 0, 100);
  vrxListAddQuad(&q);
}

void add_sorted(int id, float distance)
{
  vrxSortInfo s{0, distance, 0};
  vrxListAddCustomNode(record, tag(id), &s);
}

void add_keyed(int id, std::uint32_t key)
{
  vrxSortInfo s{1, 0.0f, key};
  vrxListAddCustomNode(record, tag(id), &s);
}

void add_unsorted(int id)
{
  vrxSortInfo s{7, 0.0f, 0};
  vrxListAddCustomNode(record, tag(id), &s);
}

// Which bucket of the current scene holds the node with that tag.
int bucket_of(int id)
{
  int bucket = -1;
  for (vrxListLink* l = &vrxScene->buckets[0]; l; l = l->next) {
    if (l->kind == vrxNodeSentinel)
      bucket = static_cast<int>(static_cast<vrxListLink*>(l) - vrxScene->buckets);
    else if (static_cast<vrxListNode*>(l)->data == tag(id))
      return bucket;
  }
  return -1;
}

// The tags of the nodes filed in a bucket of the current scene, in their order.
std::vector<int> tags_in_bucket(int bucket)
{
  std::vector<int> tags;
  for (vrxListLink* l = vrxScene->buckets[bucket].next; l && l->kind != vrxNodeSentinel; l = l->next)
    tags.push_back(static_cast<int>(reinterpret_cast<std::intptr_t>(static_cast<vrxListNode*>(l)->data)));
  return tags;
}

struct filed_node
{
  int id;
  float distance;
};

// Files the node as a walk from the bucket's start does: before the first node that is not
// at least as far.
void file_by_walk(std::vector<filed_node>& bucket, filed_node node)
{
  auto at = bucket.begin();
  while (at != bucket.end() && at->distance >= node.distance)
    ++at;
  bucket.insert(at, node);
}

class vrx_list_test : public gfx_fixture
{
protected:
  vrx_list_test() { drawn.clear(); }
};

}

TEST_F(vrx_list_test, distance_nodes_fill_the_far_to_near_buckets)
{
  add_sorted(1, 0.02f);
  add_sorted(2, 300.0f);
  add_sorted(3, 1000.0f);
  add_sorted(4, 0.001f);
  add_sorted(5, 151.2f);
  EXPECT_EQ(bucket_of(1), 256);
  EXPECT_EQ(bucket_of(2), 129);
  EXPECT_EQ(bucket_of(3), 129);
  EXPECT_EQ(bucket_of(4), 256);
  EXPECT_EQ(bucket_of(5), 192);
  draw();
  // Far to near; the node nearer than the near plane after the one at it.
  EXPECT_EQ(drawn, (std::vector<int>{3, 2, 5, 1, 4}));
}

TEST_F(vrx_list_test, nodes_keep_their_order_within_a_distance_and_reverse_it_within_a_key)
{
  add_sorted(1, 10.0f);
  add_sorted(2, 10.0f);
  add_keyed(3, 5);
  add_keyed(4, 5);
  add_keyed(5, 127);
  add_keyed(6, 0);
  add_unsorted(7);
  EXPECT_EQ(bucket_of(5), 0);
  EXPECT_EQ(bucket_of(6), 1);
  draw();
  // Bucket 0 (unsorted, then key 127: each pushed to the front), keys 0..126, then by
  // distance.
  EXPECT_EQ(drawn, (std::vector<int>{7, 5, 6, 4, 3, 1, 2}));
}

TEST_F(vrx_list_test, distance_nodes_are_filed_where_a_walk_from_the_bucket_start_files_them)
{
  // Ties, a bucket shared by near-equal distances, distances beyond the planes and ones
  // that are not numbers, in an order drawn from a small generator; a child scene opened
  // now and then files nodes of its own in between.
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float distances[] = {10.0f, 10.0f, 10.01f, 9.99f, 10.02f, 300.0f, 1000.0f, 500.0f, inf, -inf, nan, 0.001f, 0.02f};
  std::vector<filed_node> expected[vrxBucketCount];
  std::uint32_t seed = 7;
  for (int id = 1; id <= 300; ++id) {
    seed = seed * 1103515245u + 12345u;
    const float d = distances[(seed >> 16) % std::size(distances)];
    if (id % 37 == 0) {
      vrxListBeginScene();
      add_sorted(1000 + id, d);
      add_sorted(2000 + id, d);
      vrxListEndScene();
    }
    add_sorted(id, d);
    const int bucket = bucket_of(id);
    ASSERT_GE(bucket, 129);
    file_by_walk(expected[bucket], {id, d});
  }
  for (int b = 129; b < vrxBucketCount; ++b) {
    std::vector<int> tags;
    for (const filed_node& n : expected[b])
      tags.push_back(n.id);
    EXPECT_EQ(tags_in_bucket(b), tags) << "bucket " << b;
  }
}

TEST_F(vrx_list_test, scenes_draw_render_targets_first_and_children_before_parents)
{
  vrxTexture* target = vrxCreateTexture(1, 16, 16);
  ASSERT_NE(target, nullptr);
  add_unsorted(1);
  vrxListBeginScene();
  add_unsorted(2);
  vrxListBeginScene();
  vrxSetRenderTarget(target, false);
  add_unsorted(3);
  vrxListEndScene();
  vrxListEndScene();
  vrxListBeginScene();
  add_unsorted(4);
  vrxListEndScene();
  vrxListEndScene();  // the root: nothing happens
  add_unsorted(5);
  draw();
  // Unsorted nodes go to the front of bucket 0.
  EXPECT_EQ(drawn, (std::vector<int>{3, 2, 4, 5, 1}));
  vrxDestroyTexture(target);
}

TEST_F(vrx_list_test, a_new_scene_starts_from_the_root_not_its_parent)
{
  vrxSetClearColor(1.0f, 0.5f, 0.0f, 1.0f);
  vrxListBeginScene();
  EXPECT_EQ(vrxScene->clear_color[0], 255.0f);
  EXPECT_EQ(vrxScene->clear_color[1], 128.0f);
  EXPECT_EQ(vrxScene->clear_flags, 0u);
  vrxSetClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  vrxListEndScene();
  vrxListBeginScene();
  EXPECT_EQ(vrxScene->clear_color[2], 0.0f);
  vrxListEndScene();
}

TEST_F(vrx_list_test, quads_draw_in_scene_order_and_opaque_ones_after_the_sorted_work)
{
  // A child scene draws first; the root's translucent quads from far to near, then its
  // opaque quads in the order added.
  vrxListBeginScene();
  queue_quad(0, 0, 10, 10, 0x00FF00FF, 2);
  vrxListEndScene();
  queue_quad(0, 0, 10, 10, 0x0000FFFF, 0);
  queue_quad(20, 0, 30, 10, 0xFF0000FF, 0);
  queue_quad(20, 0, 30, 10, 0x00FF00FF, 1);
  queue_quad(40, 0, 50, 10, 0xFF0000FF, 2, 5.0f);
  queue_quad(40, 0, 50, 10, 0x0000FFFF, 2, 50.0f);
  queue_quad(60, 0, 70, 10, 0xFF0000FF, 2, 5.0f);
  queue_quad(60, 0, 70, 10, 0x0000FFFF, 2, 5.0f);
  draw();
  EXPECT_EQ(pixel(5, 5), (gx::color{0, 0, 255, 255}));
  EXPECT_EQ(pixel(25, 5), (gx::color{0, 255, 0, 255}));
  EXPECT_EQ(pixel(45, 5), (gx::color{255, 0, 0, 255}));
  EXPECT_EQ(pixel(65, 5), (gx::color{0, 0, 255, 255}));
}

TEST_F(vrx_list_test, a_quad_at_a_view_distance_is_tested_against_the_depth_drawn)
{
  // A surface at depth one half stands for the scene; quads at view distances in front of
  // it and behind it.
  vrxSortInfo first{7, 0.0f, 0};
  vrxListAddCustomNode([](void*) { gfx_fixture::fill_now(0, 0, 100, 100, {128, 128, 128, 255}, 0.5f); }, nullptr,
                       &first);
  const float p22 = vrxScene->depth_scale, p23 = vrxScene->depth_offset;
  // The distance whose depth is one half: 1 + (-z p22 + p23) / z = 0.5.
  const float half = p23 / (p22 - 0.5f);
  queue_quad(0, 0, 10, 10, 0xFF0000FF, 2, half * 0.9f);
  queue_quad(20, 0, 30, 10, 0xFF0000FF, 2, half * 1.1f);
  queue_quad(40, 0, 50, 10, 0xFF0000FF, 2, std::numeric_limits<float>::infinity());
  draw();
  EXPECT_EQ(pixel(5, 5), (gx::color{255, 0, 0, 255}));
  EXPECT_EQ(pixel(25, 5), (gx::color{128, 128, 128, 255}));
  // An infinite depth is drawn at depth 0, in front of everything.
  EXPECT_EQ(pixel(45, 5), (gx::color{255, 0, 0, 255}));
}

TEST_F(vrx_list_test, a_full_arena_drops_later_items_only)
{
  queue_quad(0, 0, 10, 10, 0xFF0000FF, 0);
  testing::internal::CaptureStderr();
  int queued = 0;
  while (vrxListFreeBytes() >= sizeof(vrxQuad) && queued < 100000) {
    queue_quad(20, 0, 30, 10, 0x00FF00FF, 0);
    ++queued;
  }
  queue_quad(40, 0, 50, 10, 0x0000FFFF, 0);
  queue_quad(60, 0, 70, 10, 0x0000FFFF, 0);
  const std::string reports = testing::internal::GetCapturedStderr();
  // The overflow says so once for the whole frame, whatever else does not fit.
  const std::string overflow = "Render list allocation overflow. Reserved=917504";
  EXPECT_NE(reports.find(overflow), std::string::npos);
  EXPECT_EQ(reports.find(overflow), reports.rfind(overflow)) << reports;
  EXPECT_EQ(std::count(reports.begin(), reports.end(), '\n'), 1) << reports;
  draw();
  EXPECT_EQ(pixel(5, 5), (gx::color{255, 0, 0, 255}));
  EXPECT_EQ(pixel(25, 5), (gx::color{0, 255, 0, 255}));
  EXPECT_EQ(pixel(45, 5), (gx::color{0, 0, 0, 0}));
}

TEST_F(vrx_list_test, sending_with_a_scene_open_is_fatal)
{
  static std::string fatal;
  vrxSystemCallbackStruct callbacks;
  callbacks.fatal_error = [](const char* text) { fatal = text; };
  vrxSetSystemCallbacks(callbacks);
  vrxListBeginScene();
  draw();
  vrxSetSystemCallbacks({});
  EXPECT_EQ(fatal, "vrxListSend called while one or more scenes were still active (need to call vrxListEndScene).\n");
  vrxListEndScene();
}

TEST_F(vrx_list_test, a_render_target_scene_draws_into_its_texture)
{
  vrxTexture* target = vrxCreateTexture(1, 16, 16);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(vrxTextureBank.Search(vrxFixedString("vrxcustom")), nullptr);
  EXPECT_EQ(target->Format, gx::tex_rgba8);
  vrxListBeginScene();
  vrxSetRenderTarget(target, false);
  vrxSetClearFlags(3);
  vrxSetClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  // The target's region is the middle of the frame: pixels 312..327, 216..231.
  queue_quad(312, 216, 320, 232, 0xFF0000FF, 0);
  vrxListEndScene();
  draw();
  // The frame around the target is cleared again by the copy; the texture holds the
  // drawing: red left of the middle, the clear colour right of it, the one-pixel border
  // left as cleared.
  std::vector<gx::color> texels(256);
  gx::decode_level(target->Pixels, 16, 16, gx::tex_rgba8, nullptr, 0, 0, texels.data());
  EXPECT_EQ(texels[8 * 16 + 4], (gx::color{255, 0, 0, 255}));
  EXPECT_EQ(texels[8 * 16 + 12], (gx::color{0, 0, 255, 255}));
  EXPECT_EQ(texels[8 * 16 + 0], (gx::color{0, 0, 255, 255}));
  // The texture then draws like any other.
  vrxListInit();
  add_texture_quad(target);
  draw();
  EXPECT_EQ(pixel(104, 108), (gx::color{255, 0, 0, 255}));
  EXPECT_EQ(pixel(112, 108), (gx::color{0, 0, 255, 255}));
  vrxDestroyTexture(target);
}

// A texture drawn from a render target shows what the target's latest scene drew, not what
// was decoded from it before.
TEST_F(vrx_list_test, a_render_target_drawn_again_draws_with_its_new_pixels)
{
  vrxTexture* target = vrxCreateTexture(1, 16, 16);
  ASSERT_NE(target, nullptr);
  const gx::color clears[] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 255, 0, 255}};
  for (const gx::color& c : clears) {
    vrxListInit();
    vrxListBeginScene();
    vrxSetRenderTarget(target, false);
    vrxSetClearFlags(3);
    vrxSetClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
    vrxListEndScene();
    add_texture_quad(target);
    draw();
    EXPECT_EQ(pixel(108, 108), c);
  }
  vrxDestroyTexture(target);
}
