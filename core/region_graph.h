#pragma once

#include "core/stringx.h"

#include <functional>
#include <map>
#include <vector>

// A graph of named nodes joined by edges that carry data; nodes never move once made.
template <class K, class N, class E, class C = std::less<K>>
class graph
{
public:
  class node;

  class edge
  {
  public:
    edge(const E& data_in, node* dest_in) : data(data_in), dest(dest_in) {}
    E* get_data() { return &data; }
    const E* get_data() const { return &data; }
    node* get_dest() const { return dest; }

  private:
    E data;
    node* dest;
  };

  class node
  {
  public:
    explicit node(const N& data_in) : data(data_in) {}
    N* get_data() { return &data; }
    const N* get_data() const { return &data; }
    std::vector<edge>& get_edges() { return edges; }
    const std::vector<edge>& get_edges() const { return edges; }
    void add_edge(const E& data_in, node* dest) { edges.emplace_back(data_in, dest); }

  private:
    std::vector<edge> edges;
    N data;
  };

  // Null when the name is taken already.
  node* insert_node(const K& name, const N& data)
  {
    auto [it, added] = nodes.try_emplace(name, data);
    return added ? &it->second : nullptr;
  }
  node* find(const K& name)
  {
    auto it = nodes.find(name);
    return it == nodes.end() ? nullptr : &it->second;
  }
  void clear() { nodes.clear(); }

private:
  std::map<K, node, C> nodes;
};

class region;
class portal;

// The node by which entities, triggers, path graphs and queries name a region of the world.
using region_node = graph<stringx, region*, portal*, std::less<stringx>>::node;
