#pragma once

#include "core/vector.h"

class entity;

// A blast at the point: every living enemy of the source's brain within the radius is hurt by
// the damage (blast damage; the hero cries out), every loose object there without a brain is
// pushed up and away by the force once. A source without a brain hurts no one.
void apply_radius_blast_force(entity* source, int damage, const vector3d& point, float radius, float force);
