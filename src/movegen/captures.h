// Generation of captures and queen promotions.
#pragma once

namespace velmo {

// Writes every pseudo-legal capture and every promotion to a queen of side into the ply's
// CaptureList row (element 0 the count), in the engine's fixed order.
void GenerateCaptures(int side, int ply);

}  // namespace velmo
