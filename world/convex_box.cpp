/*
 * Loads a convex box from tagged chunks in any order until the end tag or an empty one; an absent
 * chunk leaves its fields untouched.
 */
#include "world/convex_box.h"

#include "core/chunk_file.h"
#include "platform/error.h"

void serial_in(chunk_file& file, convex_box* box)
{
  chunk_flavor tag;
  for (serial_in(file, &tag); tag != CHUNK_END && tag.c_str()[0]; serial_in(file, &tag))
  {
    if (tag == chunk_flavor("planes"))
    {
      // Reads 24 numbers, all four of one plane before the next.
      for (vector4d& p : box->planes)
      {
        serial_in(file, &p.x);
        serial_in(file, &p.y);
        serial_in(file, &p.z);
        serial_in(file, &p.w);
      }
    }
    else if (tag == chunk_flavor("bbox"))
    {
      serial_in(file, &box->bbox_min);
      serial_in(file, &box->bbox_max);
    }
    else
      error("%s: unknown chunk '%s' in convex box", file.get_name().c_str(), tag.c_str());
  }
}
