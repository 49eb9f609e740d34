#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes movie files (".h4m") in the container the movie player reads, with pictures and
// sound coded as the console's movie decoder expects (console/movie.h). Each block starts
// with its audio record, then an intra picture, then forward pictures each followed by the
// bidirectional picture between it and the picture before.
struct movie_source
{
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint32_t frame_us = 16683;
  // 0 (no sound), 32000 or 48000.
  std::uint32_t rate = 0;
  int channels = 2;
  int frames_per_block = 6;
  // Planar pictures: luma, then the two chroma planes of width/2 x height/2.
  std::vector<std::vector<unsigned char>> pictures;
  std::vector<std::int16_t> left;
  std::vector<std::int16_t> right;
};

std::string write_movie(const movie_source& movie);
// A square that moves across a gradient, one planar picture per frame.
std::vector<std::vector<unsigned char>> make_movie_pictures(int width, int height, int frames);
