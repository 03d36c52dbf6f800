#pragma once
// Checks on the editor's items shared by the window's tests and the item layer's: the centre of a
// box, and where the four resize handles of an item must be.

#include <gtest/gtest.h>

#include <QGraphicsRectItem>
#include <vector>

#include "app/pages/pdf/editor/editor_item.h"

namespace velmora::test {

inline Point centre_of(const Box& box) {
    return {box.left + box.width() / 2, box.top + box.height() / 2};
}

inline Point handle_centre(const std::vector<QGraphicsRectItem*>& handles, int corner) {
    QRectF rect = handles.at(corner)->sceneBoundingRect();
    return {rect.center().x(), rect.center().y()};
}

// Each handle centred on its corner of the item's drawn extent.
inline void expect_handles_around(const std::vector<QGraphicsRectItem*>& handles, const EditorItem& item) {
    ASSERT_EQ(handles.size(), 4u);
    Box extent = item.drawn_extent();
    const Point corners[] = {{extent.left, extent.top},
                             {extent.right, extent.top},
                             {extent.left, extent.bottom},
                             {extent.right, extent.bottom}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(handle_centre(handles, k).x, corners[k].x, 0.01) << k;
        EXPECT_NEAR(handle_centre(handles, k).y, corners[k].y, 0.01) << k;
    }
}

}  // namespace velmora::test
