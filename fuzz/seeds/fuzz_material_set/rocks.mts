mat_set ROCKS
material granite
additional_flags 4 flags
material slate
additional_flags 0 flags
material basalt
chunkend
