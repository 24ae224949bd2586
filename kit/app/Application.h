// The application: a looper that runs on the main thread.
#pragma once

#include "Entry.h"
#include "Looper.h"
#include "SupportDefs.h"

const int32 B_MIME_TYPE_LENGTH = 256;

struct app_info {
	thread_id thread;
	team_id team;
	uint32 flags;
	entry_ref ref;               // the running executable
	char signature[B_MIME_TYPE_LENGTH];
};

class BApplication : public BLooper {
public:
	explicit BApplication(const char* signature);
	BApplication(const char* signature, status_t* error);
	virtual ~BApplication();

	// Runs the message loop on the calling thread until the application quits.
	virtual thread_id Run();
	virtual void Quit();
	// Default: asks every window-like looper to quit; true when all agree.
	virtual bool QuitRequested();
	virtual void MessageReceived(BMessage* message);
	virtual void ReadyToRun();
	virtual void Pulse();
	virtual void AboutRequested();

	status_t GetAppInfo(app_info* info) const;
	const char* Signature() const;
	status_t InitCheck() const { return fInit; }

	// Loopers that quit when the application does (windows register here).
	int32 CountWindows() const;
	BLooper* WindowAt(int32 index) const;
	static void RegisterWindow(BLooper* window);
	static void UnregisterWindow(BLooper* window);

protected:
	virtual bool _PreDispatch(BMessage* message, BHandler* handler);

private:
	char fSignature[B_MIME_TYPE_LENGTH];
	status_t fInit;
	bool fRunning;
};

extern BApplication* be_app;
