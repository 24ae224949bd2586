// The application: owns the process's message loop and the main window.
#pragma once

#include <Application.h>

class VantoWindow;

extern const char* const kVantoSignature;

class VantoApplication : public BApplication {
public:
	VantoApplication();
	virtual ~VantoApplication();

	virtual void MessageReceived(BMessage* message);

	VantoWindow* mainWindow;   // deletes itself when it quits
};
