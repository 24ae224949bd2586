// Quitting the running application while a question waits for its answer:
// the question is closed (it answers as if cancelled) and the application
// ends, whether the window asked on its own thread or went on working.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

#include <TestDisplay.h>

#include "TempDir.h"
#include "VantoHarness.h"

using namespace vanto_test;

namespace {

TEST(Quit, WhileAQuestionWaitsTheApplicationEndsAndNothingIsDone)
{
	struct Case {
		const char* question;   // the window's title
		const char* button;     // the command that asks it
	};
	const Case cases[] = {
		// Asked on the window's own thread, which waits for the answer.
		{"Delete", "DELETE"},
		// Asked while the window goes on.
		{"Launch", "Launch"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.question);
		TempDir dir;
		dir.Write("full/inside", "x");
		TempDir markers;
		for (int i = 0; i < 25; i++) {
			std::string path = dir.Write("run" + std::to_string(i) + ".sh",
				"#!/bin/sh\ntouch '" + markers.Path(std::to_string(i)) + "'\n");
			chmod(path.c_str(), 0755);
		}
		auto vanto = std::make_unique<VantoHarness>();
		ASSERT_TRUE(vanto->Started());
		ASSERT_TRUE(vanto->ShowDirectory(1, dir.Path()));
		BPoint where = vanto->RowPoint(1, vanto->IndexOf(1, "full"));
		kit_test::Click(where.x, where.y);
		kit_test::WaitForIdle();
		if (std::string(c.button) == "Launch")
			vanto->ClickButton("All");
		BPoint button = vanto->ButtonPoint(c.button);
		kit_test::Click(button.x, button.y);
		ASSERT_TRUE(kit_test::WaitForWindow(c.question));

		// The harness quits the application and waits for its loop to end.
		vanto.reset();
		struct stat st;
		EXPECT_EQ(stat(dir.Path("full/inside").c_str(), &st), 0);
		EXPECT_NE(stat(markers.Path("0").c_str(), &st), 0);
	}
}

}  // namespace
