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
	// The signature must be "application/..." (else B_BAD_VALUE). One
	// application at a time: a second one gets B_NOT_ALLOWED and leaves
	// be_app alone.
	explicit BApplication(const char* signature);
	BApplication(const char* signature, status_t* error);
	// Quits, without asking, the registered windows that are still open.
	~BApplication() override;

	// Runs the message loop on the calling thread until the application
	// quits; ReadyToRun() comes first. Returns the thread's id.
	thread_id Run() override;
	// Ends Run() after the current message. Unlike other loopers the object
	// is not deleted (its creator does that), and a call from another thread
	// does not wait.
	void Quit() override;
	// Default: for each registered window still open (and not already
	// quitting): lock it, ask its QuitRequested(), and Quit() it when it
	// agrees; false at the first that refuses. A window that another thread
	// is still building is waited for (see RegisterWindow).
	bool QuitRequested() override;
	void MessageReceived(BMessage* message) override;
	virtual void ReadyToRun();
	virtual void Pulse();
	virtual void AboutRequested();

	// ref names the running executable (/proc/self/exe); flags come from
	// its resources (0 without them).
	status_t GetAppInfo(app_info* info) const;
	const char* Signature() const;
	status_t InitCheck() const { return fInit; }

	// Loopers that quit when the application does (windows register here,
	// and unregister before they go). A looper registered before it runs
	// is being built by the registering thread until it runs, that thread's
	// current message ends, or that thread ends; the application's quit and
	// destructor wait for it meanwhile, so that it never goes away under
	// the code making it.
	int32 CountWindows() const;
	BLooper* WindowAt(int32 index) const;
	static void RegisterWindow(BLooper* window);
	static void UnregisterWindow(BLooper* window);

protected:
	bool _PreDispatch(BMessage* message, BHandler* handler) override;

private:
	char fSignature[B_MIME_TYPE_LENGTH];
	status_t fInit;
	bool fRunning;
};

extern BApplication* be_app;
