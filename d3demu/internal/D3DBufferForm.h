#pragma once

// Told by device creation that a device exists, after which the vertex buffers' form is fixed.
void MacNoteDeviceMade();
