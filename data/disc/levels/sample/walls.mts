mat_set SAMPLE_WALLS
material texture room.gct chunkend
material texture crate.gct chunkend
chunkend
