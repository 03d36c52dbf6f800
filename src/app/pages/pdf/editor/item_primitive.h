#pragma once
// The drawing primitive of an item on the PDF editor's page: it decides how the item is drawn,
// moved, resized and saved. The editor's items, their records and the overlay that saves them all
// name it the same way.

namespace velmora {

enum class Primitive { line, rectangle, oval, text, image };

}  // namespace velmora
