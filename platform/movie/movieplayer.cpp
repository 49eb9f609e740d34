/*
 * Publishes the player through a static pointer and merely counts play requests.
 */
#include "platform/movie/movieplayer.h"

movieplayer* movieplayer::instance = nullptr;

movieplayer::movieplayer()
{
  instance = this;
}

movieplayer::~movieplayer()
{
  instance = nullptr;
}

void movieplayer::play(const char*)
{
  ++plays;
}
