// A fixture that owns one window on the headless display: the test makes it
// (fWindow), ShowAndWait() shows it and lets it draw, Locked() changes it
// under its lock and lets it settle, and TearDown() quits it if it is still
// there. W is the window's class.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "Looper.h"
#include "TestDisplay.h"
#include "Window.h"

template <class W>
class OneWindowTest : public ::testing::Test {
protected:
	void TearDown() override
	{
		if (fWindow != nullptr && BLooper::IsValid(fWindow) && fWindow->Lock())
			fWindow->Quit();
		fWindow = nullptr;
	}

	// Shows the window and waits until it has drawn and presented.
	void ShowAndWait()
	{
		fWindow->Show();
		ASSERT_TRUE(kit_test::WaitForWindow(fWindow->Title()));
		ASSERT_TRUE(kit_test::WaitForIdle());
	}

	// Runs fn with the window locked, then waits for the window to settle.
	void Locked(const std::function<void()>& fn)
	{
		ASSERT_TRUE(fWindow->Lock());
		fn();
		fWindow->Unlock();
		ASSERT_TRUE(kit_test::WaitForIdle());
	}

	W* fWindow = nullptr;
};
