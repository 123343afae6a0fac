package com.vek.qortravel.desktop;

import com.vek.qortravel.desktop.linux.SecretService;
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.GeneralSecurityException;
import java.security.Key;
import java.security.KeyStore;
import java.security.MessageDigest;
import java.security.SecureRandom;
import java.util.Arrays;
import java.util.Base64;
import java.util.HexFormat;
import java.util.Set;
import javax.crypto.Cipher;
import javax.crypto.KeyGenerator;
import javax.crypto.SecretKey;
import javax.crypto.spec.GCMParameterSpec;

/**
 * The desktop's stand-in for the phone's hardware-backed key store: one
 * AES-256 key in a PKCS12 key store file of the data directory, and AES-GCM
 * protection of short secrets (the saved password) with it.
 *
 * <p>The key store needs a password. A constant in this source would protect
 * nothing, and asking the user would break unattended start-up, so each
 * installation draws a random secret once. Where the desktop runs a Secret
 * Service (GNOME Keyring, KWallet, KeePassXC) the secret is an item there,
 * which the user's login unlocks ({@link SecretService}). Without one it is an
 * owner-only file of the user's configuration directory
 * ({@link DataFiles#configDirectory}), not beside the key store: a copy of the
 * data directory (a backup, a synced folder, a support bundle) then holds the
 * store but not the password that opens it. The file's name is drawn from the
 * data directory's path, so each installation finds its own.
 *
 * <p>An installation whose secret went to the service leaves a marker file in
 * the configuration directory in place of the secret file. Only the marker
 * tells, at a later start with the service locked or gone, that the store has
 * a secret already: without it the store would be given a new secret, and
 * every password it protects would be lost for good. With it the saved
 * password is unavailable until the service is back.
 *
 * <p>A protected text is {@code "qtks1:" + Base64(nonce || ciphertext || tag)}
 * with a fresh 12-byte nonce per secret. The ':' of the prefix is outside
 * every Base64 alphabet, so a protected text can never be mistaken for a
 * stored plain or Base64 value, and the version lets a later format coexist.
 */
public final class SecretStore {
    public static final String PREFIX = "qtks1:";
    public static final String KEY_STORE_FILE = "keystore.p12";
    /** Where an earlier installation kept the password: beside the key store. */
    public static final String PASSWORD_FILE = "keystore.secret";

    private static final String ALIAS = "qortravel-secret-key";
    private static final String TRANSFORMATION = "AES/GCM/NoPadding";
    private static final int NONCE_BYTES = 12;
    private static final int TAG_BITS = 128;
    // Binds every ciphertext to this format, so one made for another purpose with the same key is refused.
    private static final byte[] ASSOCIATED = "qortravel secret v1".getBytes(StandardCharsets.US_ASCII);
    private static final byte[] MARKER_TEXT = "The key store's password is an item of the desktop's Secret Service.\n"
            .getBytes(StandardCharsets.US_ASCII);

    private static final Set<PosixFilePermission> OWNER_ONLY = PosixFilePermissions.fromString("rw-------");
    private static final SecureRandom RANDOM = new SecureRandom();
    // One finding of the secret at a time in this process; the lock file keeps other processes out.
    private static final Object FINDING = new Object();
    private static final Object CURRENT_LOCK = new Object();
    private static SecretStore current;

    private final Path dataDirectory;
    private final Path configDirectory;
    private SecretKey key;
    private String lastWarning;

    /** The key store of the installation with these directories; nothing is read before the first use. */
    public SecretStore(Path dataDirectory, Path configDirectory) {
        this.dataDirectory = dataDirectory;
        this.configDirectory = configDirectory;
    }

    /**
     * The key store of the current settings' directories, kept while they stay the same, so its
     * secret is found once per run; null when the directories are not usable.
     */
    public static SecretStore ofSettings() {
        Path data;
        Path config;
        try {
            Settings settings = Settings.load();
            data = DataFiles.dataDirectory(settings);
            config = DataFiles.configDirectory(settings);
        } catch (IOException | RuntimeException e) {
            PlatformLog.warn("key store: the data directory is not usable (" + e.getClass().getSimpleName() + ")");
            return null;
        }
        synchronized (CURRENT_LOCK) {
            if (current == null || !current.dataDirectory.equals(data) || !current.configDirectory.equals(config)) {
                current = new SecretStore(data, config);
            }
            return current;
        }
    }

    /** The protected form of the secret, or null when the key store is not available. */
    public String protect(String plain) {
        if (plain == null) return null;
        SecretKey key = key();
        if (key == null) return null;
        try {
            byte[] nonce = new byte[NONCE_BYTES];
            RANDOM.nextBytes(nonce);
            Cipher cipher = Cipher.getInstance(TRANSFORMATION);
            cipher.init(Cipher.ENCRYPT_MODE, key, new GCMParameterSpec(TAG_BITS, nonce));
            cipher.updateAAD(ASSOCIATED);
            byte[] sealed = cipher.doFinal(plain.getBytes(StandardCharsets.UTF_8));
            byte[] joined = ByteBuffer.allocate(nonce.length + sealed.length).put(nonce).put(sealed).array();
            return PREFIX + Base64.getEncoder().encodeToString(joined);
        } catch (GeneralSecurityException e) {
            PlatformLog.warn("key store: protecting failed (" + e.getClass().getSimpleName() + ")");
            return null;
        }
    }

    /** The plain secret, or null when the text is not ours, was altered, or the key store is not available. */
    public String unprotect(String text) {
        if (text == null || !text.startsWith(PREFIX)) return null;
        byte[] joined;
        try {
            joined = Base64.getDecoder().decode(text.substring(PREFIX.length()));
        } catch (IllegalArgumentException e) {
            return null;
        }
        if (joined.length < NONCE_BYTES + TAG_BITS / 8) return null;
        SecretKey key = key();
        if (key == null) return null;
        try {
            Cipher cipher = Cipher.getInstance(TRANSFORMATION);
            cipher.init(Cipher.DECRYPT_MODE, key, new GCMParameterSpec(TAG_BITS, joined, 0, NONCE_BYTES));
            cipher.updateAAD(ASSOCIATED);
            byte[] plain = cipher.doFinal(joined, NONCE_BYTES, joined.length - NONCE_BYTES);
            return new String(plain, StandardCharsets.UTF_8);
        } catch (GeneralSecurityException e) {
            // A wrong tag (altered text, or a text of another installation) is an expected outcome.
            return null;
        }
    }

    /** The password file of this key store in the configuration directory, used without a Secret Service. */
    public Path passwordFile() throws GeneralSecurityException {
        return configDirectory.resolve(installationName() + ".secret");
    }

    /** The marker saying that this key store's password is an item of the Secret Service. */
    public Path serviceMarker() throws GeneralSecurityException {
        return configDirectory.resolve(installationName() + ".in-secret-service");
    }

    private SecretKey key() {
        synchronized (FINDING) {
            if (key != null) return key;
            Path store = dataDirectory.resolve(KEY_STORE_FILE);
            char[] password = null;
            try {
                password = password(Files.exists(store));
                if (password == null) return null;
                SecretKey found = Files.exists(store) ? load(Files.readAllBytes(store), password) : null;
                if (found == null && !Files.exists(store)) {
                    byte[] created = DataFiles.readOrCreate(store, newKeyStore(password));
                    found = load(created, password);
                }
                if (found == null) {
                    // An existing store that does not open is left alone: replacing it would
                    // silently lose every secret it still protects.
                    warnOnce("key store: " + KEY_STORE_FILE + " cannot be opened; secrets are not protected");
                    return null;
                }
                key = found;
                return key;
            } catch (IOException | GeneralSecurityException | RuntimeException e) {
                warnOnce("key store: not available (" + e.getClass().getSimpleName() + ")");
                return null;
            } finally {
                if (password != null) Arrays.fill(password, '\0');
            }
        }
    }

    /** The key store's password from the Secret Service or its file; null when it is in a service out of reach. */
    private char[] password(boolean storeExists) throws IOException, GeneralSecurityException {
        Path file = passwordFile();
        Path beside = dataDirectory.resolve(PASSWORD_FILE);
        Path marker = serviceMarker();
        try (FileChannel channel = FileChannel.open(lockFile(), StandardOpenOption.CREATE, StandardOpenOption.WRITE)) {
            FileLock locked = channel.lock();
            try {
                return password(file, beside, marker, storeExists);
            } finally {
                locked.release();
            }
        }
    }

    private char[] password(Path file, Path beside, Path marker, boolean storeExists) throws IOException {
        SecretService.Lookup found = SecretService.lookup(dataDirectory);
        if (found.status == SecretService.Status.FOUND) return fromService(found.secret, marker, file, beside);
        if (Files.exists(marker)) {
            warnOnce("key store: its password is in the Secret Service, " + outOfReach(found.status)
                    + "; the saved password is unavailable until it is back");
            return null;
        }
        SecretService.Status why = found.status;
        // An earlier installation's secret (its file here, else the one beside the store), or a
        // fresh one for a new store; a store whose secret is lost is left to the file's path.
        Path old = Files.exists(file) ? file : Files.exists(beside) ? beside : null;
        if (why == SecretService.Status.NOT_FOUND && (old != null || !storeExists)) {
            byte[] secret = old != null ? trimmed(Files.readAllBytes(old)) : freshSecret();
            try {
                why = moveIntoService(secret, old, marker);
                if (why == SecretService.Status.FOUND) return chars(secret);
            } finally {
                Arrays.fill(secret, (byte) 0);
            }
        }
        warnOnce("key store: no Secret Service to keep its password (" + whyNot(why)
                + "); it is kept in " + file + " and is only as safe as that file");
        return fromFile(file, beside);
    }

    private char[] fromService(byte[] secret, Path marker, Path file, Path beside) throws IOException {
        try {
            DataFiles.readOrCreate(marker, MARKER_TEXT);
            // An earlier move may have ended before the old files went.
            deleteIfHolding(file, secret);
            deleteIfHolding(beside, secret);
            return chars(secret);
        } finally {
            Arrays.fill(secret, (byte) 0);
        }
    }

    /**
     * FOUND once the secret is an item of the service that reads back the same, the marker says so
     * and the old file (when there is one) is gone; else why not, with the old file kept.
     */
    private SecretService.Status moveIntoService(byte[] secret, Path old, Path marker) throws IOException {
        if (secret.length == 0) return SecretService.Status.NOT_FOUND;
        SecretService.Status stored = SecretService.store(dataDirectory, secret);
        if (stored != SecretService.Status.FOUND) return stored;
        SecretService.Lookup back = SecretService.lookup(dataDirectory);
        boolean same = back.status == SecretService.Status.FOUND && Arrays.equals(back.secret, secret);
        if (back.secret != null) Arrays.fill(back.secret, (byte) 0);
        if (!same) return SecretService.Status.NOT_FOUND;
        DataFiles.readOrCreate(marker, MARKER_TEXT);
        if (old != null) Files.delete(old);
        return SecretService.Status.FOUND;
    }

    private char[] fromFile(Path file, Path beside) throws IOException {
        if (!Files.exists(file) && Files.exists(beside)) moveBesideSecret(beside, file);
        byte[] fresh = freshSecret();
        byte[] kept = DataFiles.readOrCreate(file, fresh);
        Arrays.fill(fresh, (byte) 0);
        try {
            return chars(kept);
        } finally {
            Arrays.fill(kept, (byte) 0);
        }
    }

    /** The secret an earlier installation kept beside the store goes once it reads back from its new place. */
    private static void moveBesideSecret(Path beside, Path file) throws IOException {
        byte[] content = Files.readAllBytes(beside);
        byte[] kept = DataFiles.readOrCreate(file, content);
        try {
            if (Arrays.equals(kept, content)) Files.delete(beside);
        } finally {
            Arrays.fill(content, (byte) 0);
            Arrays.fill(kept, (byte) 0);
        }
    }

    private static void deleteIfHolding(Path file, byte[] secret) throws IOException {
        if (!Files.exists(file)) return;
        byte[] content = trimmed(Files.readAllBytes(file));
        try {
            if (Arrays.equals(content, secret)) Files.delete(file);
        } finally {
            Arrays.fill(content, (byte) 0);
        }
    }

    private static String outOfReach(SecretService.Status status) {
        switch (status) {
            case LOCKED: return "which is locked";
            case NOT_FOUND: return "which no longer holds it";
            default: return "which is not running";
        }
    }

    private static String whyNot(SecretService.Status status) {
        switch (status) {
            case LOCKED: return "it is locked";
            case NOT_FOUND: return "it did not keep the item";
            default: return "none is running";
        }
    }

    private void warnOnce(String message) {
        if (message.equals(lastWarning)) return;
        lastWarning = message;
        PlatformLog.warn(message);
    }

    /** The name this installation's files in the configuration directory share, drawn from the data directory. */
    private String installationName() throws GeneralSecurityException {
        byte[] digest = MessageDigest.getInstance("SHA-256")
                .digest(dataDirectory.toAbsolutePath().normalize().toString().getBytes(StandardCharsets.UTF_8));
        return "keystore-" + HexFormat.of().formatHex(digest, 0, 16);
    }

    private Path lockFile() throws IOException, GeneralSecurityException {
        Path lock = configDirectory.resolve(installationName() + ".lock");
        if (!Files.exists(lock)) {
            try {
                Files.createFile(lock, PosixFilePermissions.asFileAttribute(OWNER_ONLY));
            } catch (FileAlreadyExistsException raced) {
                // Another process made it first; either is the same lock.
            }
        }
        return lock;
    }

    private static byte[] freshSecret() {
        byte[] fresh = new byte[32];
        RANDOM.nextBytes(fresh);
        byte[] encoded = Base64.getEncoder().encode(fresh);
        Arrays.fill(fresh, (byte) 0);
        return encoded;
    }

    private static byte[] trimmed(byte[] content) {
        int end = content.length;
        while (end > 0 && Character.isWhitespace(content[end - 1])) end--;
        byte[] kept = Arrays.copyOf(content, end);
        Arrays.fill(content, (byte) 0);
        return kept;
    }

    private static char[] chars(byte[] secret) throws IOException {
        String text = new String(secret, StandardCharsets.US_ASCII).trim();
        if (text.isEmpty()) throw new IOException("empty key store secret");
        return text.toCharArray();
    }

    private static byte[] newKeyStore(char[] password) throws GeneralSecurityException, IOException {
        KeyGenerator generator = KeyGenerator.getInstance("AES");
        generator.init(256, RANDOM);
        KeyStore store = KeyStore.getInstance("PKCS12");
        store.load(null, null);
        store.setEntry(ALIAS, new KeyStore.SecretKeyEntry(generator.generateKey()),
                new KeyStore.PasswordProtection(password));
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        store.store(out, password);
        return out.toByteArray();
    }

    private static SecretKey load(byte[] content, char[] password) {
        try (InputStream in = new ByteArrayInputStream(content)) {
            KeyStore store = KeyStore.getInstance("PKCS12");
            store.load(in, password);
            Key key = store.getKey(ALIAS, password);
            return key instanceof SecretKey ? (SecretKey) key : null;
        } catch (IOException | GeneralSecurityException e) {
            return null;
        }
    }
}
