package com.vek.qortravel;

import com.vek.qortravel.desktop.BeaconReport;
import com.vek.qortravel.desktop.BeaconScanner;
import com.vek.qortravel.desktop.BeaconSource;
import com.vek.qortravel.desktop.Callbacks;
import com.vek.qortravel.desktop.DataFiles;
import com.vek.qortravel.desktop.DistanceClassifier;
import com.vek.qortravel.desktop.FlowControl;
import com.vek.qortravel.desktop.PlatformLog;
import com.vek.qortravel.desktop.Reachability;
import com.vek.qortravel.desktop.SecretStore;
import com.vek.qortravel.desktop.Settings;
import com.vek.qortravel.desktop.linux.Bluez;
import com.vek.qortravel.desktop.linux.BluezScanner;
import java.io.IOException;
import java.net.URI;
import java.net.URISyntaxException;
import java.nio.file.Path;
import java.util.function.Consumer;

/**
 * The desktop's main activity: every static method that the native bridge
 * calls on com/vek/qortravel/MainActivity, and the native entry points it
 * exports for this class. What a desktop can do is done for real (Bluetooth
 * status from BlueZ or the settings file, permissions from the settings file,
 * a reachability check of the API host with NetworkManager's word where it
 * runs, version, storage directory, device identifier, key store, a beacon
 * scanner that hears BlueZ or replays recorded readings, classified by
 * distance);
 * camera, album, video and QR actions answer with their cancel callbacks, and
 * the map methods do nothing.
 *
 * <p>Answers that the native side expects "later" are posted to one platform
 * thread ({@link Callbacks}) and so arrive after the native call returned,
 * as on the phone.
 */
public final class MainActivity {
    public static final String PACKAGE_NAME = "com.vek.qortravel";

    private static final BeaconScanner SCANNER = new BeaconScanner();
    private static final BluezScanner BLUEZ_SCANNER = new BluezScanner();
    private static final String BLOB_UNAVAILABLE = "error: blob storage is not available on this platform";

    private MainActivity() {}

    // ---- Entry points exported by the native library for this class ----

    public static native void logInit(String path);

    public static native void SetPackageName(String name);

    public static native void bcReturn(String report);

    public static native void getAppVersionString(String version);

    public static native void getAppDpiVal(String dpi);

    public static native void uploadFileReturn(String text);

    public static native void downloadFileReturn(String text);

    public static native void storageDirectory(String text);

    public static native void GoogleMapClickMark(String marker);

    public static native void GoogleMapMyPosition(int result, float latitude, float longitude);

    // ---- Device, permissions and status ----

    /** A stable identifier of this installation; empty when the data directory is not usable. */
    public static String getUniquePsuedoID() {
        try {
            return DataFiles.deviceIdentifier(Settings.load());
        } catch (IOException | RuntimeException e) {
            PlatformLog.warn("device identifier not available (" + e.getClass().getSimpleName() + ")");
            return "";
        }
    }

    /**
     * 0 ready, 1 and 2 the phone's "off" and "not supported" statuses: the default adapter's, asked
     * afresh each time, when the beacons come from BlueZ; else the setting bluetooth_status.
     */
    public static int callCheckBluetooth() {
        Settings settings = Settings.load();
        if (BeaconSource.of(settings) == BeaconSource.BLUEZ) return Bluez.status();
        return settings.platformInt("bluetooth_status", 0);
    }

    // A desktop grants what a phone asks the user for; the setting lets a run play the refusal.
    public static boolean callCheckCoarseLocation() {
        return permissionsGranted();
    }

    public static boolean callCheckFineLocation() {
        return permissionsGranted();
    }

    public static boolean callCheckCamera() {
        return permissionsGranted();
    }

    public static boolean callCheckRecordAudio() {
        return permissionsGranted();
    }

    public static boolean callCheckExternalStorage() {
        return permissionsGranted();
    }

    /**
     * 1 when the API host accepts a connection, 2 when not, when NetworkManager says there is no
     * network (for an API host off loopback), when the setting force_offline is on or when a walk
     * took the device offline.
     */
    public static int callGetInternetStatus() {
        return Reachability.status(Settings.load());
    }

    public static void callGetVersion() {
        String version = Settings.load().platformString("app_version", "1.0.0");
        Callbacks.post("getAppVersionString", () -> getAppVersionString(version));
    }

    public static void callGetDpi() {
        String dpi = Integer.toString(Settings.load().platformInt("dpi", 160));
        Callbacks.post("getAppDpiVal", () -> getAppDpiVal(dpi));
    }

    /** The storage directory (created); its path is returned even when creating it failed. */
    public static String getStorageDirectory() {
        Settings settings = Settings.load();
        try {
            return DataFiles.storageDirectory(settings).toString();
        } catch (IOException | RuntimeException e) {
            PlatformLog.warn("storage directory cannot be created (" + e.getClass().getSimpleName() + ")");
            Path chosen = settings.platformPath("storage_directory");
            return chosen != null ? chosen.toString() : "";
        }
    }

    public static void callGetStorageDirectory() {
        String directory = getStorageDirectory();
        Callbacks.post("storageDirectory", () -> storageDirectory(directory));
    }

    // ---- Key store ----

    /** The protected form of a secret ("qtks1:" + Base64), or null when the key store is not available. */
    public static String callProtectSecret(String plain) {
        SecretStore store = SecretStore.ofSettings();
        return store == null ? null : store.protect(plain);
    }

    /** The plain secret again, or null when the text cannot be decrypted or is not a protected text. */
    public static String callUnprotectSecret(String text) {
        SecretStore store = SecretStore.ofSettings();
        return store == null ? null : store.unprotect(text);
    }

    // ---- Beacons ----

    /**
     * Starts the scanner of the setting beacon_source ({@link BeaconSource}): BlueZ's discovery,
     * each advertisement classified with the beacon_* settings; or the replay of the recorded
     * trace of the setting beacon_trace, classified the same way; or of the scenario of the
     * setting beacon_scenario. A replay with no file reports nothing.
     */
    public static void callOpenBeacons() {
        Settings settings = Settings.load();
        // Every report passes the walk's record on its way in; a scenario the walk chose comes first.
        Consumer<BeaconReport> report = FlowControl.recording(MainActivity::bcReturn);
        DistanceClassifier.Tuning tuning = DistanceClassifier.Tuning.fromSettings(settings);
        Path chosen = FlowControl.beaconScenario();
        Path trace = settings.platformPath("beacon_trace");
        BeaconSource source = BeaconSource.of(settings);
        if (source == BeaconSource.BLUEZ) {
            SCANNER.close();
            BLUEZ_SCANNER.open(tuning, report);
            return;
        }
        BLUEZ_SCANNER.close();
        if (chosen != null) {
            SCANNER.open(chosen, report);
        } else if (source == BeaconSource.TRACE || (source == BeaconSource.REPLAY && trace != null)) {
            SCANNER.openTrace(trace, tuning, report);
        } else {
            SCANNER.open(settings.platformPath("beacon_scenario"), report);
        }
    }

    /** Stops the scanner (and BlueZ's discovery) and waits for its thread, so no report follows the return. */
    public static void callCloseBeacons() {
        BLUEZ_SCANNER.close();
        SCANNER.close();
    }

    // ---- Actions a desktop has no device for: each answers with its cancel ----

    public static void callQRScanner() {
        Callbacks.post("qrcodeCancel", QRScanActivity::qrcodeCancel);
    }

    public static void callCamera() {
        Callbacks.post("onImageCancel", () -> ImagePicker.onImageCancel(ImagePicker.KIND_CAMERA));
    }

    public static void callPhotoGallery() {
        Callbacks.post("onImageCancel", () -> ImagePicker.onImageCancel(ImagePicker.KIND_ALBUM));
    }

    public static void callOpenVideo() {
        Callbacks.post("onTrimCancel", TrimVideoActivity::onTrimCancel);
    }

    public static void callVideoRecord() {
        Callbacks.post("onVCCancel", CameraAppActivity::onVCCancel);
    }

    public static void callPlayVideoFullscreen(String path) {
        // No video player on the desktop; nothing waits for an answer.
    }

    // Recording has no cancel callback, and the desktop records nothing: a start
    // is never followed by onAudioFinish, which is what the native side sees on
    // a phone whose recording failed.
    public static void callStartAudioRecord() {}

    public static void callStopAudioRecord() {}

    // ---- Other services ----

    /** Hands http, https and mailto links to the desktop session's opener, when there is a session. */
    public static void callOpenUrl(String url) {
        if (url == null) return;
        String scheme;
        try {
            scheme = new URI(url).getScheme();
        } catch (URISyntaxException e) {
            return;
        }
        if (scheme == null || !(scheme.equalsIgnoreCase("http") || scheme.equalsIgnoreCase("https")
                || scheme.equalsIgnoreCase("mailto"))) {
            return;
        }
        String display = System.getenv("DISPLAY");
        String wayland = System.getenv("WAYLAND_DISPLAY");
        if ((display == null || display.isEmpty()) && (wayland == null || wayland.isEmpty())) return;
        try {
            new ProcessBuilder("xdg-open", url)
                    .redirectOutput(ProcessBuilder.Redirect.DISCARD)
                    .redirectError(ProcessBuilder.Redirect.DISCARD)
                    .start();
        } catch (IOException e) {
            PlatformLog.warn("no URL opener (xdg-open) on this desktop");
        }
    }

    public static void callUpdateToAlbum(String first, String second) {
        // No photo album on the desktop.
    }

    /** No blob storage on the desktop: the upload is answered at once with a failure text. */
    public static void callUploadBlob(String first, String second, String third, String fourth, int kind) {
        Callbacks.post("uploadFileReturn", () -> uploadFileReturn(BLOB_UNAVAILABLE));
    }

    /** As the upload: answered with a failure text. */
    public static void callDownloadBlob(String first, String second, String third, int kind, String fifth) {
        Callbacks.post("downloadFileReturn", () -> downloadFileReturn(BLOB_UNAVAILABLE));
    }

    public static void onSharePost(String first, String second, String third) {
        // No share sheet on the desktop.
    }

    public static void callImportFile(String filter) {
        // No file picker; the file-browser results have no entry point either.
    }

    public static void callAugmentedReality(String frameJson) {
        // No camera preview on the desktop.
    }

    public static void callAugmentedRealityClose() {}

    // ---- Map and location: no map view and no position on the desktop ----

    public static void callMapSetup(String key, String secret) {
        // The map SDK credentials are not used, and never logged.
    }

    public static void callOpenGoogleMap(float x, float y, float width, float height, int mode) {}

    public static void callCloseGoogleMap() {}

    public static void callAddGoogleMapMark(String id, String title, float latitude, float longitude,
            String snippet, int kind) {}

    public static void callMapSetMarkPosition(int index, float latitude, float longitude) {}

    public static void callMapRemoveMark(int index) {}

    public static void callSetGoogleMapView(float latitude, float longitude) {}

    public static void callUpdateMyLocation() {}

    public static void callSetGoogleMapVisible(boolean visible) {}

    public static boolean callCheckService() {
        return false;
    }

    public static void callLBS_Start() {}

    public static void callLBS_Stop() {}

    public static void callGetGoogleMapDist(float latitude, float longitude) {}

    public static int callGetDistResult() {
        return -1;
    }

    private static boolean permissionsGranted() {
        return Settings.load().platformBool("permissions_granted", true);
    }
}
