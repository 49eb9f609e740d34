#pragma once

// The pooled steps of crawl routes. No command kind exists yet: the pools' life is kept so
// that the first brain reserves them and the last releases them.
class ai_loco_command
{
public:
  static void reserve_ai_caches() { reserved = true; }
  static void release_ai_caches() { reserved = false; }
  static bool caches_reserved() { return reserved; }

private:
  static inline bool reserved = false;
};
