package com.vek.qortravel.desktop;

import java.io.IOException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.SecureRandom;
import java.util.HexFormat;
import java.util.Set;

/**
 * The user's data directory of the desktop platform and the owner-only files
 * in it. Where the phone keeps the application's private files in its sandbox,
 * the desktop keeps them in $XDG_DATA_HOME/qortravel (or
 * ~/.local/share/qortravel), a directory only its owner may enter.
 */
public final class DataFiles {
    private static final Set<PosixFilePermission> OWNER_DIRECTORY = PosixFilePermissions.fromString("rwx------");
    private static final Set<PosixFilePermission> OWNER_FILE = PosixFilePermissions.fromString("rw-------");

    private DataFiles() {}

    /** The setting "data_directory" when given, else the XDG data directory; created 0700. */
    public static Path dataDirectory(Settings settings) throws IOException {
        Path chosen = settings.platformPath("data_directory");
        if (chosen == null) chosen = xdgHome("XDG_DATA_HOME", ".local/share").resolve("qortravel");
        return privateDirectory(chosen);
    }

    /**
     * The user's configuration directory of the platform layer: the setting
     * "config_directory" when given, else $XDG_CONFIG_HOME/qortravel (or
     * ~/.config/qortravel); created 0700. What must not lie beside the data
     * it protects is kept here.
     */
    public static Path configDirectory(Settings settings) throws IOException {
        Path chosen = settings.platformPath("config_directory");
        if (chosen == null) chosen = xdgHome("XDG_CONFIG_HOME", ".config").resolve("qortravel");
        return privateDirectory(chosen);
    }

    /** The storage directory: the setting "storage_directory", else the "storage" folder of the data directory. */
    public static Path storageDirectory(Settings settings) throws IOException {
        Path chosen = settings.platformPath("storage_directory");
        if (chosen == null) chosen = dataDirectory(settings).resolve("storage");
        Files.createDirectories(chosen, directoryAttribute());
        return chosen;
    }

    /**
     * A stable identifier of this installation: 32 hexadecimal digits drawn at
     * random the first time and kept in the data directory. Nothing about the
     * machine or the user goes into it.
     */
    public static String deviceIdentifier(Settings settings) throws IOException {
        byte[] fresh = new byte[16];
        new SecureRandom().nextBytes(fresh);
        byte[] kept = readOrCreate(dataDirectory(settings).resolve("device_id"),
                HexFormat.of().formatHex(fresh).getBytes(java.nio.charset.StandardCharsets.US_ASCII));
        return new String(kept, java.nio.charset.StandardCharsets.US_ASCII).trim();
    }

    /**
     * Creates the directory (and missing parents) as 0700, and narrows it to
     * 0700 when it already exists with more: key material lives here.
     */
    public static Path privateDirectory(Path directory) throws IOException {
        Files.createDirectories(directory, directoryAttribute());
        if (!Files.getPosixFilePermissions(directory).equals(OWNER_DIRECTORY)) {
            Files.setPosixFilePermissions(directory, OWNER_DIRECTORY);
        }
        return directory;
    }

    /**
     * The content of an owner-only file, creating it with the given content
     * when it does not exist. The new file is written completely under a
     * temporary name (0600 from its creation, never wider) and then linked to
     * its name, which fails when another process got there first; the winner's
     * content is read then. So a reader never sees a half-written file and two
     * processes starting at once agree on one content.
     */
    public static byte[] readOrCreate(Path file, byte[] content) throws IOException {
        if (!Files.exists(file)) {
            Path temporary = Files.createTempFile(file.getParent(), "." + file.getFileName() + ".", ".new", fileAttribute());
            try {
                Files.write(temporary, content);
                try {
                    Files.createLink(file, temporary);
                } catch (FileAlreadyExistsException lost) {
                    // Another process created it meanwhile; its content counts.
                } catch (UnsupportedOperationException | IOException noLinks) {
                    // A file system without hard links: a plain rename, which cannot refuse to replace
                    // atomically, but only after checking once more.
                    if (!Files.exists(file)) Files.move(temporary, file);
                }
            } finally {
                Files.deleteIfExists(temporary);
            }
        }
        if (!Files.getPosixFilePermissions(file).equals(OWNER_FILE)) {
            Files.setPosixFilePermissions(file, OWNER_FILE);
        }
        return Files.readAllBytes(file);
    }

    /** The XDG base directory of the variable when it is an absolute path, else the fallback below $HOME. */
    private static Path xdgHome(String variable, String fallbackBelowHome) {
        String xdg = System.getenv(variable);
        if (xdg != null && !xdg.isEmpty() && Paths.get(xdg).isAbsolute()) return Paths.get(xdg);
        String home = System.getenv("HOME");
        if (home == null || home.isEmpty()) home = System.getProperty("user.home");
        return Paths.get(home).resolve(fallbackBelowHome);
    }

    private static FileAttribute<Set<PosixFilePermission>> directoryAttribute() {
        return PosixFilePermissions.asFileAttribute(OWNER_DIRECTORY);
    }

    private static FileAttribute<Set<PosixFilePermission>> fileAttribute() {
        return PosixFilePermissions.asFileAttribute(OWNER_FILE);
    }
}
