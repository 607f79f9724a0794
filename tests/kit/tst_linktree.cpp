/*
 * Builds a LinkTree with two groups and three rows under one of them, then checks that each
 * group's picture follows its expanded state, that only a row added as a link with a non-null
 * first text counts as a link, and that clicking rows emits linkClicked once, for the link row
 * only.
 */
#include "kit/linktree.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Clicks the centre of the row's visual rect on the viewport, so the row must be on screen; rows
// under a collapsed group cannot be hit.
void click(LinkTree &tree, QTreeWidgetItem *row)
{
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(row).center());
}

TEST(LinkTree, GroupsToggleWithTheirPicturesAndLinksReportClicks)
{
    LinkTree tree;
    tree.setColumns({"Unit No", "WorkOrderNo"});
    const int full = tree.addGroup("Open Work Order");
    const int empty = tree.addGroup("Over Due Service");
    QTreeWidgetItem *link = tree.addRow(full, {"A-1 - Loader", 7}, true);
    QTreeWidgetItem *blank = tree.addRow(full, {QVariant(), 8}, true);
    QTreeWidgetItem *plain = tree.addRow(full, {"B-2", 9}, false);
    tree.show();
    EXPECT_EQ(tree.picture(tree.group(full)), LinkTree::Picture::Plus);
    EXPECT_EQ(tree.picture(tree.group(empty)), LinkTree::Picture::Minus) << "an empty group";
    EXPECT_TRUE(tree.isLink(link));
    EXPECT_FALSE(tree.isLink(blank)) << "a Null text is no link";
    EXPECT_FALSE(tree.isLink(plain));
    EXPECT_TRUE(tree.value(blank, 0).isNull());
    EXPECT_EQ(tree.value(link, 1), QVariant(7));

    click(tree, tree.group(full));
    EXPECT_TRUE(tree.group(full)->isExpanded());
    EXPECT_EQ(tree.picture(tree.group(full)), LinkTree::Picture::Minus);

    QSignalSpy links(&tree, &LinkTree::linkClicked);
    // Runs after the group is expanded, so that all three rows can be clicked.
    for (QTreeWidgetItem *row : {link, blank, plain})
        click(tree, row);
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links.first().first().value<QTreeWidgetItem *>(), link);

    click(tree, tree.group(full));
    EXPECT_FALSE(tree.group(full)->isExpanded());
    EXPECT_EQ(tree.picture(tree.group(full)), LinkTree::Picture::Plus);
}

} // namespace
