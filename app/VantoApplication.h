// The application: owns the process's message loop and the main window.
#pragma once

#include <stddef.h>

#include <Application.h>

class VantoWindow;

extern const char* const kVantoSignature;

class VantoApplication : public BApplication {
public:
	// The panes start in leftStart and rightStart (nullptr: the boot volume's root).
	explicit VantoApplication(const char* leftStart = nullptr, const char* rightStart = nullptr);
	~VantoApplication() override;

	void MessageReceived(BMessage* message) override;

	VantoWindow* mainWindow;   // deletes itself when it quits
};
