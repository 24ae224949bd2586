// The application: owns the process's message loop and the main window.
#pragma once

#include <stddef.h>

#include <Application.h>

class VantoWindow;

extern const char* const kVantoSignature;

class VantoApplication : public BApplication {
public:
	// The panes start in leftStart and rightStart (NULL: the boot volume's root).
	explicit VantoApplication(const char* leftStart = NULL, const char* rightStart = NULL);
	virtual ~VantoApplication();

	virtual void MessageReceived(BMessage* message);

	VantoWindow* mainWindow;   // deletes itself when it quits
};
