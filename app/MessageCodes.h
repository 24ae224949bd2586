// Vanto's message codes. Each is four characters packed big-endian, first
// character in the most significant byte ('MCDE' == 0x4D434445). The
// platform's own codes (B_ABOUT_REQUESTED '_ABR', B_QUIT_REQUESTED '_QRQ',
// B_NODE_MONITOR 'NDMN', B_UPDATE_STATUS_BAR 'SBUP') come from AppDefs.h.
#pragma once

#include <AppDefs.h>
#include <SupportDefs.h>

enum : uint32 {
	// Command panel and menu, handled by the main window.
	MSAL = 'MSAL',   // "All": select every row of the active pane but the parent row
	MDSA = 'MDSA',   // "None": clear the active pane's selection
	MCDE = 'MCDE',   // "Copy": copy the remembered selection into the other pane
	MMFE = 'MMFE',   // "Move": move the remembered selection into the other pane
	MDFD = 'MDFD',   // "DELETE": delete the remembered selection
	MRFD = 'MRFD',   // "Rename": rename dialog for the first remembered row
	MMDC = 'MMDC',   // "MakeDir": make-directory dialog for the active pane
	MLAP = 'MLAP',   // "Launch": launch every remembered entry
	MGPD = 'MGPD',   // "Parent": active pane to its parent directory
	MGRD = 'MGRD',   // "Root": active pane to the boot volume's root
	MHD1 = 'MHD1',   // a volume button; field "Device_Number"
	MVOP = 'MVOP',   // menu "Version": the version alert
	MPRW = 'MPRW',   // the preferences window (no control sends it)
	MZFF = 'MZFF',   // nothing (no control sends it)

	// The panes' lists and path fields.
	MLFS = 'MLFS',   // left list's selection changed; field "index"
	MRFS = 'MRFS',   // right list's selection changed; field "index"
	MLFI = 'MLFI',   // left list: a row was invoked
	MRFI = 'MRFI',   // right list: a row was invoked
	MLTC = 'MLTC',   // left path field committed
	MRTC = 'MRTC',   // right path field committed

	// Between Vanto's other objects.
	MUDD = 'MUDD',   // to the application: both panes re-read their directories
	Okey = 'Okey',   // a dialog's "Okay" button
	// To the main window: a command failed, for its notice line. Fields:
	// "command" (string: "Rename", "MakeDir", "Launch"), "error" (int32
	// errno, or a string giving the reason in words), "name" (string: the
	// typed text or the first entry that failed); optional "failed" and
	// "total" (int32 entries, 1 when absent) and "status" (the kit's status
	// code, not read).
	MDOF = 'MDOF',
	// From a pane to the window that holds its list: another program moved
	// the directory the pane shows. Fields: "pane" (pointer), the pane;
	// "path" (string), where the directory is now; "shown" (int32), the
	// pane's ShownCount() then (a pane moved on since shows another one).
	MDMV = 'MDMV',
	// Blank buttons; also the initial message of every launch. Inside classes
	// derived from BHandler write ::Name (BHandler::Name() hides it).
	Name = 'Name',

	// The open-file panel's answer; field "refs".
	refs = 'refs',
};
