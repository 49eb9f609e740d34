mat_set ROCKS
material texture granite chunkend
additional_flags 4 flags
material texture slate chunkend
additional_flags 0 flags
material texture basalt chunkend
chunkend
